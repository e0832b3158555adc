# bash completion for glintmend-cli
_glintmend_cli() {
  local cur prev
  _init_completion 2>/dev/null || { cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]}; }
  local word
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    if [[ $word == -- ]]; then
      _filedir 2>/dev/null || COMPREPLY=($(compgen -f -- "$cur"))
      return
    fi
  done
  case $prev in
    -o|--output-dir)
      _filedir -d 2>/dev/null || COMPREPLY=($(compgen -d -- "$cur"))
      return ;;
    --spots)
      _filedir 2>/dev/null || COMPREPLY=($(compgen -f -- "$cur"))
      return ;;
    --spot|--jobs)
      return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '--spot --spots --lossless --keep-metadata -o --output-dir --skip-done
      -k --keep-going --summary -0 --null --jobs --detect -v --verbose --help --version --' -- "$cur"))
    return
  fi
  if [[ $cur == [XYWTQ]* && $cur != */* ]]; then
    COMPREPLY=($(compgen -W 'X= Y= W= T= Q=' -- "$cur"))
    [[ ${#COMPREPLY[@]} -gt 0 ]] && compopt -o nospace 2>/dev/null
  fi
  local files
  files=($(compgen -f -- "$cur"))
  COMPREPLY+=("${files[@]}")
}
complete -o filenames -F _glintmend_cli glintmend-cli
