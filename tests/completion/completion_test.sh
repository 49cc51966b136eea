#!/usr/bin/env bash
# Completes a table of command lines with the bash completion of ovrin and ovrin-db, as bash
# would call it (COMP_WORDS, COMP_CWORD, COMP_LINE, COMP_POINT), in a scratch directory, and
# compares COMPREPLY with the words expected.
# Usage: completion_test.sh COMPLETIONS_DIR [BASH_COMPLETION]
#   COMPLETIONS_DIR holds the scripts ovrin and ovrin-db. With BASH_COMPLETION (the main
#   script of the bash-completion package) loaded first, the scripts use its _filedir; the
#   test is skipped (77) when that file is given but missing.
completions=$(cd "$1" && pwd) || exit 1
if [ -n "$2" ]; then
    [ -f "$2" ] || { echo "skipped: no $2"; exit 77; }
    # shellcheck disable=SC1090
    . "$2" || exit 1
    declare -F _filedir >/dev/null || { echo "$2 defines no _filedir"; exit 1; }
else
    unset -f _filedir
fi
# shellcheck source=/dev/null
. "$completions/ovrin" || exit 1
# shellcheck source=/dev/null
. "$completions/ovrin-db" || exit 1

scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir sub pages
touch a.ovh b.ovh notes.txt 'my notes.txt' x.db 'zor.#h#' -- -odd.db sub/c.ovh sub/d.txt

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

registered=$(complete -p ovrin ovrin-db)
[[ $registered == *"-F _ovrin ovrin"* ]] || fail "complete -p ovrin: $registered"
[[ $registered == *"-F _ovrin_db ovrin-db"* ]] || fail "complete -p ovrin-db: $registered"

# Splits LINE into words as bash does with the default COMP_WORDBREAKS for these lines: at
# blanks, and '=' as a word of its own; a LINE ending in a blank has an empty word last.
complete_line() {
    local line=$1 word part words
    read -ra words <<<"$line"
    COMP_WORDS=()
    for word in "${words[@]}"; do
        while [[ $word == *=* ]]; do
            part=${word%%=*}
            [ -n "$part" ] && COMP_WORDS+=("$part")
            COMP_WORDS+=("=")
            word=${word#*=}
        done
        [ -n "$word" ] && COMP_WORDS+=("$word")
    done
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    local function
    function=$(complete -p "${COMP_WORDS[0]}" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
}

all='-odd.db,a.ovh,b.ovh,my notes.txt,notes.txt,pages,sub,x.db,zor.#h#'
sources='a.ovh,b.ovh,pages,sub'
# LINE;EXPECTED, the expected words separated by commas (none: nothing is offered).
cases=(
    'ovrin --n;--no-mouse'
    'ovrin -;--,--help,--no-mouse,--theme-colours,--version'
    'ovrin --t;--theme-colours'
    "ovrin ;$all"
    'ovrin z;zor.#h#'
    'ovrin my;my notes.txt'
    "ovrin --no-mouse ;$all"
    'ovrin x.db ;'
    'ovrin -- -;-odd.db'
    'ovrin-db ;build,check,decompile,dump,export-html,refs,search,view'
    'ovrin-db b;build'
    'ovrin-db d;decompile,dump'
    'ovrin-db -;--help,--version'
    'ovrin-db build -;--help,--output,--replace-unstorable,-h,-o'
    "ovrin-db build ;$sources"
    "ovrin-db build -o x.db a.ovh ;$sources"
    'ovrin-db build -o x.db sub/;sub/c.ovh'
    "ovrin-db build -o ;$all"
    "ovrin-db build --output=;$all"
    'ovrin-db build --output=n;notes.txt'
    "ovrin-db build --output=x.db ;$sources"
    "ovrin-db view ;$sources"
    'ovrin-db view --;--help,--replace-unstorable'
    'ovrin-db check -;--Werror,--help,--replace-unstorable,-Werror,-h'
    "ovrin-db check -Werror ;$all"
    "ovrin-db dump ;$all"
    'ovrin-db dump x.db ;'
    "ovrin-db dump -o out.txt ;$all"
    'ovrin-db dump -;--help,--output,-h,-o'
    "ovrin-db decompile ;$all"
    "ovrin-db decompile x.db -o ;$all"
    'ovrin-db export-html x.db -o ;pages,sub'
    'ovrin-db export-html x.db -o p;pages'
    'ovrin-db export-html x.db --output=;pages,sub'
    'ovrin-db export-html -o pages ;'"$all"
    'ovrin-db search -;--,--count,--help,--ignore-case,-c,-h,-i'
    "ovrin-db search -i -c ;$all"
    'ovrin-db search -i x.db ;'
    'ovrin-db refs -;--help,-h'
    "ovrin-db refs ;$all"
    'ovrin-db refs x.db ;'
)

for case in "${cases[@]}"; do
    line=${case%;*}
    expected=$(tr ',' '\n' <<<"${case##*;}" | LC_ALL=C sort)
    complete_line "$line" 2>/dev/null
    got=$( ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort)
    if [ "$got" != "$expected" ]; then
        fail "'$line'"
        echo "  expected: $(paste -sd, <<<"$expected")"
        echo "  got:      $(paste -sd, <<<"$got")"
    fi
done

echo "${#cases[@]} command lines, $failures failures"
[ "$failures" -eq 0 ]
