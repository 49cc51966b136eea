#!/usr/bin/env bash
# Completes a table of command lines with the bash completion of ovrin and ovrin-db, as bash
# would call it (COMP_WORDS, COMP_CWORD, COMP_LINE, COMP_POINT), in a scratch directory, and
# compares COMPREPLY with the words expected. The commands of ovrin-db and their options are
# taken from the program itself (--list-commands, each command's --help), so that a command or
# an option the completion lacks fails here. The titles of a TOPIC come from the ovrin beside
# OVRIN_DB, which is put first on PATH, on a database built there.
# Usage: completion_test.sh COMPLETIONS_DIR OVRIN_DB [BASH_COMPLETION]
#   COMPLETIONS_DIR holds the scripts ovrin and ovrin-db; OVRIN_DB is the program. With
#   BASH_COMPLETION (the main script of the bash-completion package) loaded first, the scripts
#   use its _filedir; the test is skipped (77) when that file is given but missing.
completions=$(cd "$1" && pwd) || exit 1
ovrin_db=$2
[[ $ovrin_db == /* ]] || ovrin_db=$PWD/$ovrin_db
[ -x "$ovrin_db" ] || { echo "FAIL: no program $2"; exit 1; }
if [ -n "$3" ]; then
    [ -f "$3" ] || { echo "skipped: no $3"; exit 77; }
    # shellcheck disable=SC1090
    . "$3" || exit 1
    declare -F _filedir >/dev/null || { echo "$3 defines no _filedir"; exit 1; }
else
    unset -f _filedir
fi
# shellcheck source=/dev/null
. "$completions/ovrin" || exit 1
# shellcheck source=/dev/null
. "$completions/ovrin-db" || exit 1

scratch=$(mktemp -d) || exit 1
titles=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch" "$titles"' EXIT
cd "$scratch" || exit 1
mkdir sub pages
touch a.ovh b.ovh notes.txt 'my notes.txt' x.db 'zor.#h#' -- -odd.db sub/c.ovh sub/d.txt
# A database of titles for TOPIC, outside the directory whose files are completed.
[ -x "$(dirname "$ovrin_db")/ovrin" ] || { echo "FAIL: no ovrin beside $ovrin_db"; exit 1; }
PATH=$(dirname "$ovrin_db"):$PATH
printf '%s\n' '@database Titles' '@section main: Main menu' 'Text.' '@section a1: Alpha one' 'Text.' \
    '@section a2: Alpha two' 'Text.' '@section b: Beta' 'Text.' >"$titles/t.ovh"
"$ovrin_db" build "$titles/t.ovh" -o "$titles/t.db" 2>/dev/null || { echo "FAIL: build"; exit 1; }
db=$titles/t.db

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

commands=$("$ovrin_db" --list-commands) || { echo "FAIL: $ovrin_db --list-commands"; exit 1; }
[ -n "$commands" ] || { echo "FAIL: $ovrin_db --list-commands lists no command"; exit 1; }
# The commands that begin with $1, separated by commas.
commands_from() {
    grep -- "^$1" <<<"$commands" | paste -sd,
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
    'ovrin --no-m;--no-mouse'
    'ovrin --n;--no-mouse,--no-reload,--no-state'
    'ovrin -;--,--at,--help,--mouse,--no-mouse,--no-reload,--no-state,--resume,--theme-colours,--version'
    'ovrin --r;--resume'
    'ovrin --no-s;--no-state'
    "ovrin $db Al;Alpha\\ one,Alpha\\ two"
    "ovrin $db B;Beta"
    "ovrin $db ;Main\\ menu,Alpha\\ one,Alpha\\ two,Beta"
    "ovrin $db --at B;Beta"
    "ovrin --resume $db M;Main\\ menu"
    "ovrin $db Beta ;"
    "ovrin --at Beta ;$all"
    "ovrin -- $db -;"
    'ovrin --t;--theme-colours'
    "ovrin ;$all"
    'ovrin z;zor.#h#'
    'ovrin my;my notes.txt'
    "ovrin --no-mouse ;$all"
    'ovrin x.db ;'
    'ovrin -- -;-odd.db'
    "ovrin-db ;$(commands_from '')"
    "ovrin-db b;$(commands_from b)"
    "ovrin-db d;$(commands_from d)"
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
    'ovrin-db view --;--at,--help,--replace-unstorable,--watch'
    "ovrin-db view --at $titles/t.ovh ;$sources"
    "ovrin-db view $titles/t.ovh --at a;a1,a2"
    "ovrin-db view --at x a.ovh ;$sources"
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

# Every option a command's help lists ("  -o, --output=FILE  ...") is offered after a '-'.
while IFS= read -r command; do
    help=$("$ovrin_db" "$command" --help) || fail "'ovrin-db $command --help' failed"
    [[ $help == "usage: ovrin-db $command "* ]] || fail "'ovrin-db $command --help': ${help%%$'\n'*}"
    options=$(grep '^  -' <<<"$help" | while read -ra words; do
        for word in "${words[@]}"; do
            [[ $word == -* ]] || break
            word=${word%,}
            echo "${word%%=*}"
        done
    done | LC_ALL=C sort -u | paste -sd,)
    [ -n "$options" ] || fail "'ovrin-db $command --help' lists no option"
    complete_line "ovrin-db $command -" 2>/dev/null
    offered=$(printf '%s\n' "${COMPREPLY[@]}")
    for option in ${options//,/ }; do
        grep -qxF -- "$option" <<<"$offered" ||
            fail "'ovrin-db $command -' does not offer $option (offered: $(paste -sd, <<<"$offered"))"
    done
done <<<"$commands"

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
