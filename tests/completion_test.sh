#!/bin/bash
# The bash completion file loads in bash and completes: every option that --help lists
# (and no other), the values of -t, file names after -o and for the input.
#   completion_test.sh COMPLETION_FILE TAVRIN
set -eu
completion=$1
tavrin=$2
fail() {
  echo "$*"
  exit 1
}
# shellcheck source=/dev/null
source "$completion"
complete -p tavrin | grep -q -- '-F _tavrin' || fail "no completion for tavrin after loading"

# The words the completion gives for the command line "$@", the last word being completed.
completions() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _tavrin
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

listed=$("$tavrin" --help | grep -oE '^ +(-[a-zA-Z], )?--[a-z-]+' | tr ',' '\n' | tr -d ' ' | sort)
offered=$(completions tavrin - | grep -- '^-')
[ "$listed" = "$offered" ] || fail "options of --help and of the completion differ:
$(diff <(echo "$listed") <(echo "$offered"))"

[ "$(completions tavrin --qu)" = "--quiet" ] || fail "--qu does not complete to --quiet"
[ "$(completions tavrin -y --js)" = "--json" ] || fail "--js does not complete to --json"
[ "$(completions tavrin -t '')" = "$(printf '%s\n' 1 2 3 4 5 6 7 8 9)" ] ||
  fail "-t does not offer 1 to 9"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch notes.txt capture.txt
[ "$(completions tavrin -y no)" = "notes.txt" ] || fail "the input is not completed as a file"
[ "$(completions tavrin -o ca)" = "capture.txt" ] || fail "-o does not complete file names"
completions tavrin -o '' | grep -qx -- - || fail "-o does not offer - for standard output"
echo "completion: $(echo "$offered" | wc -l) options, values and file names complete"
