# bash completion for tavrin: its options, the values they take, and file names for the
# input and for the filtered text (-o).

_tavrin() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  local options="-s --script -w --wrap -p --prefix -o --output -t --tabs -l --page-length
    -r --reserve -R --recovery -f --replace -y --yes -q --quiet --json -h --help --version"

  case $prev in
    -o | --output)
      # A file name, or - for standard output.
      COMPREPLY=($(compgen -f -- "$cur"))
      [[ -z $cur || $cur == - ]] && COMPREPLY+=(-)
      return
      ;;
    -t | --tabs)
      COMPREPLY=($(compgen -W "1 2 3 4 5 6 7 8 9" -- "$cur"))
      return
      ;;
    -l | --page-length)
      COMPREPLY=($(compgen -W "20 40 60 85 100 200" -- "$cur"))
      return
      ;;
    -r | --reserve)
      COMPREPLY=($(compgen -W "0 1 2 3 4 5 10" -- "$cur"))
      return
      ;;
    -p | --prefix)
      # Any name of up to six characters: nothing to offer.
      COMPREPLY=()
      return
      ;;
  esac

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi
  # The input: a file or a directory.
  COMPREPLY=($(compgen -f -- "$cur"))
}

complete -o filenames -F _tavrin tavrin
