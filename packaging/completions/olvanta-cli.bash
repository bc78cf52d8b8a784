# bash completion for olvanta-cli
_olvanta_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  local command=${COMP_WORDS[1]}
  local files='!*.@([cC][eE][rR]|[cC][rR][tT]|[pP][eE][mM]|[dD][eE][rR]|[pP][fF][xX]|[pP]12|[pP]7[bB]|[pP]7[cC]|[kK][eE][yY])'
  COMPREPLY=()
  if [[ $COMP_CWORD -eq 1 ]]; then
    COMPREPLY=($(compgen -W 'report convert --help --version' -- "$cur"))
    return
  fi
  case $prev in
    --format) COMPREPLY=($(compgen -W 'json html text' -- "$cur")); return ;;
    --color) COMPREPLY=($(compgen -W 'auto always never' -- "$cur")); return ;;
    --to) COMPREPLY=($(compgen -W 'pem-chain der p7b pfx pem-chain-key key-pem pfx-compat' -- "$cur")); return ;;
    --password-file | --new-password-file | --out)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -f -- "$cur"))
      return ;;
    --at | --expiring-soon-days | --max-files | --cert) return ;;
  esac
  if [[ $cur == -* ]]; then
    local common='--at --expiring-soon-days --recursive --max-files --password-file --out --'
    case $command in
      report) COMPREPLY=($(compgen -W "--format --color $common" -- "$cur")) ;;
      convert) COMPREPLY=($(compgen -W "--to --cert --new-password-file $common" -- "$cur")) ;;
    esac
    return
  fi
  compopt -o filenames 2>/dev/null
  local IFS=$'\n'
  COMPREPLY=($(compgen -d -- "$cur"; shopt -s extglob; compgen -f -X "$files" -- "$cur"))
}
complete -F _olvanta_cli olvanta-cli
