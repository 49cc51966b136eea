#!/usr/bin/env bash
# Vim's :grep through ovrin-db search on two sources, with the line ovrin-db(1) gives for it, in
# headless Neovim and in Vim (each skipped where it is not installed): the first match opens
# the other source at the match's line and column, :cnext goes to the next, and the list holds
# every match.
#   grep_test.sh SOURCE_DIR OVRIN_DB
set -euo pipefail
source_dir=$1
ovrin_db=$2
editors=()
command -v nvim >/dev/null && editors+=(nvim)
command -v vim >/dev/null && editors+=(vim)
if ((${#editors[@]} == 0)); then
  echo "skipped: neither Neovim nor Vim is installed (apt-get install neovim vim)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The manual's line, roff's escapes undone (\e\ a backslash and a blank, as Vim takes them).
grep '^set grepprg=' "$source_dir/man/ovrin-db.1" | sed 's/\\-/-/g; s/\\e\\ /\\ /g; s/\\e/\\/g' >"$work/grep.vim"
grep -q 'ovrin-db\\ search' "$work/grep.vim" || { echo "no :grep line in ovrin-db(1)"; exit 1; }

mkdir "$work/help" "$work/bin"
ln -s "$ovrin_db" "$work/bin/ovrin-db"
printf '@database Проба\n@section main: Меню\n  Выберите: [Клавиши](keys), [Поиск](keys).\n' \
  >"$work/help/a.ovh"
printf '@section keys: Клавиши и поиск\n  Стрелки; поиск по F7.\n' >"$work/help/b.ovh"
# Where each match stands: the file, the line, and the column in bytes, as Vim counts them
# ("поиск" after 15 + 10 characters of the title, and after 11 characters of the text).
expected='b.ovh 1 34 2
b.ovh 2 19 2'
cat >"$work/check.vim" <<'SCRIPT'
source ../grep.vim
silent grep поиск *.ovh
let s:out = [expand('%:t') . ' ' . line('.') . ' ' . col('.') . ' ' . len(getqflist())]
silent cnext
call add(s:out, expand('%:t') . ' ' . line('.') . ' ' . col('.') . ' ' . len(getqflist()))
call writefile(s:out, '../result')
qall!
SCRIPT
cd "$work/help"
export PATH="$work/bin:$PATH" HOME="$work" XDG_CONFIG_HOME="$work/config" \
  XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
status=0
for editor in "${editors[@]}"; do
  rm -f "$work/result"
  if [[ $editor == nvim ]]; then
    timeout 60 nvim --headless -u NONE -i NONE -n -S "$work/check.vim" a.ovh </dev/null \
      >/dev/null 2>&1 || true
  else
    timeout 60 vim -N -u NONE -i NONE -n -es -S "$work/check.vim" a.ovh </dev/null \
      >/dev/null 2>&1 || true
  fi
  got=$(cat "$work/result" 2>/dev/null || echo "no result")
  if [[ $got == "$expected" ]]; then
    echo "ok: $editor's :grep jumps to the source lines"
  else
    printf 'FAILED: %s :grep gave\n%s\ninstead of\n%s\n' "$editor" "$got" "$expected"
    status=1
  fi
done
exit $status
