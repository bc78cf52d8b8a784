#!/usr/bin/env bash
# The shell completions of olvanta-cli: each file parses in its shell, knows
# every option and target that --help names, and completes the commands, the
# targets and only the supported file names (bash and fish are asked for
# real completions; zsh is checked for syntax and content).
#   tests/completions_test.sh OLVANTA_CLI ROOT
set -uo pipefail
cli=${1:?usage: completions_test.sh OLVANTA_CLI ROOT}
root=${2:?}
dir=$root/packaging/completions
fail=0
bad() { echo "FAILED: $*"; fail=1; }

help=$("$cli" --help)
options=$(grep -oE -- '--[a-z][a-z-]+' <<<"$help" | sort -u | grep -v -- '--help\|--version')
targets="pem-chain der p7b pfx pem-chain-key key-pem pfx-compat"
for t in $targets; do
  grep -q -- "$t" <<<"$help" || bad "--help does not name the target $t"
done
for f in olvanta-cli.bash _olvanta-cli olvanta-cli.fish; do
  for o in $options; do
    if [ "$f" = olvanta-cli.fish ]; then
      grep -q -- "-l ${o#--}\b" "$dir/$f" || bad "$f lacks $o"
    else
      grep -q -- "$o\b" "$dir/$f" || bad "$f lacks $o"
    fi
  done
  for t in $targets; do grep -qw -- "$t" "$dir/$f" || bad "$f lacks the target $t"; done
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sub"
touch "$work/a.pem" "$work/B.CRT" "$work/c.p12" "$work/notes.txt" "$work/README"
cd "$work"

# bash: the function's answers.
bash_complete() {  # bash_complete WORD...  (the last word is being completed)
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _olvanta_cli;
           printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$dir/olvanta-cli.bash" "$@"
}
expect() {  # expect NAME GOT WANT
  [ "$2" = "$3" ] || bad "$1: got [$(tr '\n' ' ' <<<"$2")] want [$(tr '\n' ' ' <<<"$3")]"
}
expect "bash commands" "$(bash_complete olvanta-cli '')" $'--help\n--version\nconvert\nreport'
expect "bash targets" "$(bash_complete olvanta-cli convert --to pfx)" $'pfx\npfx-compat'
expect "bash formats" "$(bash_complete olvanta-cli report --format '')" $'html\njson\ntext'
expect "bash files" "$(bash_complete olvanta-cli report '')" $'B.CRT\na.pem\nc.p12\nsub'
expect "bash options" "$(bash_complete olvanta-cli report --co)" $'--color'

# fish: real completions.
if command -v fish >/dev/null; then
fish_complete() { fish --no-config -c "source '$dir/olvanta-cli.fish'; complete -C '$1'" | cut -f1 | sort; }
fish -n "$dir/olvanta-cli.fish" || bad "fish cannot parse olvanta-cli.fish"
expect "fish commands" "$(fish_complete 'olvanta-cli ' | grep -v -- '^-')" $'convert\nreport'
expect "fish targets" "$(fish_complete 'olvanta-cli convert --to pfx')" $'pfx\npfx-compat'
expect "fish files" "$(fish_complete 'olvanta-cli report ' | grep -v -- '^-')" $'B.CRT\na.pem\nc.p12\nsub/'
else
  echo "skipped: fish is not installed (scripts/setup-deps.sh installs it)"
fi

# zsh: parses as a function body, names the supported extensions.
if command -v zsh >/dev/null; then
  zsh -n "$dir/_olvanta-cli" || bad "zsh cannot parse _olvanta-cli"
else
  echo "skipped: zsh is not installed (scripts/setup-deps.sh installs it)"
fi
head -n 1 "$dir/_olvanta-cli" | grep -q '^#compdef olvanta-cli$' || bad "_olvanta-cli lacks #compdef"
grep -q '(#i)(cer|crt|pem|der|pfx|p12|p7b|p7c|key)' "$dir/_olvanta-cli" || bad "zsh file filter"

[ "$fail" -eq 0 ] && echo "completions: bash, zsh and fish agree with --help"
exit "$fail"
