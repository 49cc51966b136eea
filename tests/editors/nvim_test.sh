#!/usr/bin/env bash
# ovrin-db lsp and the Vim syntax file in a real editor: headless Neovim, started with the lines
# that ovrin-db(1) gives for it, on a scratch folder of two sources; the Lua script $2 does what
# an author would and checks what Neovim's own client shows.
#   nvim_test.sh SOURCE_DIR OVRIN_DB SCRIPT
set -euo pipefail
source_dir=$1
ovrin_db=$2
script=$3
if ! command -v nvim >/dev/null; then
  echo "skipped: neovim is not installed (apt-get install neovim)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The Neovim lines of the manual page, roff's escapes undone.
sed -n '/^\.SS Neovim/,/^\.SS/p' "$source_dir/man/ovrin-db.1" | sed -n '/^\.EX/,/^\.EE/p' |
  sed '1d;$d' | sed 's/\\-/-/g; s/\\e/\\/g' >"$work/init.lua"
grep -q 'ovrin-db' "$work/init.lua" || { echo "no Neovim lines in ovrin-db(1)"; exit 1; }

mkdir "$work/help" "$work/bin"
ln -s "$ovrin_db" "$work/bin/ovrin-db"
cat >"$work/help/a.ovh" <<'SOURCE'
@database Проба
@section main: Меню
@centre МЕНЮ
  [Клавиши  ](keys)  [История](#2)
SOURCE
cat >"$work/help/b.ovh" <<'SOURCE'
# Клавиши.
@section keys #2: Клавиши управления
  Стрелки, ENTER, ESC: [назад](main), [[1]] a]b.
@sectoin x
SOURCE
cd "$work/help"
export PATH="$work/bin:$PATH" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
timeout 120 nvim --headless -i NONE -u "$work/init.lua" \
  --cmd "set rtp^=$source_dir/editors/vim" -c "luafile $script" a.ovh
