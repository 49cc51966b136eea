#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks the completion scripts there: the table of
# completion_test.sh on the installed files and, with bash-completion present, that its loader
# finds them under PREFIX/share as it finds /usr/share/bash-completion/completions/COMMAND.
# Usage: install_test.sh BUILD_DIR [BASH_COMPLETION]
build=$1
bash_completion=$2
here=$(cd "$(dirname "$0")" && pwd) || exit 1
prefix=$(mktemp -d) || exit 1
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null || exit 1
installed=$prefix/share/bash-completion/completions
for command in ovrin ovrin-db; do
    [ -f "$installed/$command" ] || { echo "FAIL: no $installed/$command"; exit 1; }
done
bash "$here/completion_test.sh" "$installed" "$prefix/bin/ovrin-db" || exit 1

if [ ! -f "$bash_completion" ]; then
    echo "bash-completion's loader not tried: no bash-completion"
    exit 0
fi
# The loader looks in DIR/bash-completion/completions for every DIR of XDG_DATA_DIRS.
XDG_DATA_DIRS=$prefix/share BASH_COMPLETION_USER_DIR=$prefix/none \
    bash -c '. "$1" || exit 1
    for command in ovrin ovrin-db; do
        __load_completion "$command" || { echo "FAIL: no completion loaded for $command"; exit 1; }
    done
    complete -p ovrin ovrin-db' - "$bash_completion" || exit 1
