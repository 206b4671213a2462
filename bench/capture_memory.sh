#!/usr/bin/env bash
# Peak memory of the two readers on captures whose end never comes: the script extractor
# on a script whose trailer is missing after a page break, the message filter on pages
# whose next page never comes, each followed by N megabytes of mail. The baseline is the
# same run on a capture of 3 MB; flat memory means a ratio near 1.
#   bench/capture_memory.sh          300 MB against 3 MB, with the release build
#   bench/capture_memory.sh 1000     1000 MB
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
megabytes=${1:-300}
cmake --preset release >/dev/null
cmake --build --preset release --target tavrin >/dev/null
bin=$top/build/release/tavrin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mail="$work/mail.1m"
python3 - "$mail" <<'PY'
import sys
out, i = [], 0
while sum(map(len, out)) < 1 << 20:
    out.append("More mail that goes on and on, line %d, never a marker\r\n" % i)
    i += 1
open(sys.argv[1], "w", newline="").write("".join(out))
PY

script_head() {
  # The one-page script of the hostile fixtures, cut before its trailer, then a page break.
  cat tests/fixtures/hostile/trailer_missing.txt
  printf "'>> Continued on pg. 2\r\n"
}
message_head() {
  printf "'>>> Start of page 1.\r\n\r\nThe message\r\n\r\n'>>> Continued on page 2 \r\n"
}

# Prints the peak resident set in KiB of one run on a capture of $2 MB.
peak() {
  local head=$1 size=$2 dir
  dir=$(mktemp -d "$work/run.XXXXXX")
  { $head; for ((i = 0; i < size; i++)); do cat "$mail"; done; } >"$dir/huge.txt"
  (cd "$dir" && printf '\n' | /usr/bin/time -f '%M' -o "$dir/rss" "$bin" huge.txt >/dev/null) || true
  tail -n 1 "$dir/rss"  # after a "Command exited with non-zero status" line
  rm -rf "$dir"
}

for mode in script message; do
  small=$(peak ${mode}_head 3)
  big=$(peak ${mode}_head "$megabytes")
  ratio=$(awk -v a="$big" -v b="$small" 'BEGIN { printf "%.2f", a / b }')
  echo "capture memory ($mode): ${big} KiB peak on ${megabytes} MB, ${small} KiB on 3 MB, ratio $ratio"
done
