#!/usr/bin/env bash
# Times the release tavrin against standard tools that do similar work, on inputs generated
# here from a fixed seed, and prints each comparison as the ratio of the medians (tavrin's
# time / the baseline's time, whole processes, the two run alternately), then the peak
# resident memory of the large runs against the same runs on a 1 MB input.
#
#   bench/compare.sh [RUNS]         RUNS runs of each side, 7 when not given
#
# Environment: TAVRIN_BENCH_DIR, a directory for the inputs and outputs (about 500 MB; a
# fresh temporary directory, removed at the end, when not given); TEXT_BYTES, the size of
# the large text (100000000).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
text_bytes=${TEXT_BYTES:-100000000}
small_bytes=1000000
binary_bytes=24000

say() { printf '%s\n' "$*" >&2; }

# uuencode and uudecode come with Debian's sharutils; the bench preset, which builds the
# helpers below, needs Google Benchmark.
need=()
command -v uuencode >/dev/null && command -v uudecode >/dev/null || need+=(sharutils)
dpkg -s libbenchmark-dev >/dev/null 2>&1 || need+=(libbenchmark-dev)
if ((${#need[@]})); then
  say "installing ${need[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${need[@]}" >&2
fi

say "building"
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release --target tavrin >/dev/null &&
  cmake --preset bench >/dev/null &&
  cmake --build --preset bench --target bench_inputs bench_runner >/dev/null)
tavrin=$root/build/release/tavrin
inputs=$root/build/bench/bench/bench_inputs
runner=$root/build/bench/bench/bench_runner

if [ -n "${TAVRIN_BENCH_DIR:-}" ]; then
  work=$TAVRIN_BENCH_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d /tmp/tavrin-compare.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
cd "$work"
rm -rf in out times
mkdir in out times

# Piped answers: the format (the message wrapper, a binary script) and the defaults for
# everything else; the filter takes the default output name.
printf 'N\r\r\r\r\r' >in/wrap.keys
printf 'Y\r\r\r\r' >in/encode.keys
printf '\r' >in/filter.keys

# A fresh, empty directory for the outputs of one run, with everything written before on
# the disk, so that no run pays for the writing of another.
fresh() {
  rm -rf out
  mkdir out
  sync
}

# The pages of an input, captured into one file with mail junk between the pages.
capture() {  # input prefix extension keys capture
  fresh
  "$runner" --in "in/$4" --dir out -- "$tavrin" "../in/$1" >/dev/null
  "$inputs" join "out/$2" "$3" "in/$5"
}

# One run of each case, printing "seconds peak-KiB". Outputs go to a fresh directory, so
# that no run finds the files of the one before.
run_wrap() { fresh && "$runner" --in in/wrap.keys --dir out -- "$tavrin" ../in/TEXT.TXT; }
run_wrap_pty() { fresh && "$runner" --in in/wrap.keys --pty --dir out -- "$tavrin" ../in/TEXT.TXT; }
run_wrap_null() { run_wrap; }  # the same, timed against the pseudo-terminal
run_split() { fresh && "$runner" --dir out -- split -l 81 ../in/TEXT.TXT; }
run_filter() { fresh && "$runner" --in in/filter.keys --dir out -- "$tavrin" ../in/CAPTURE.TXT; }
run_tr() { fresh && "$runner" --in in/CAPTURE.TXT --out out/CAPTURE.OUT -- tr -d '\r'; }
run_encode() { fresh && "$runner" --in in/encode.keys --dir out -- "$tavrin" ../in/DATA.BIN; }
run_uuencode() { fresh && "$runner" --out out/DATA.UU -- uuencode in/DATA.BIN DATA.BIN; }
run_extract() { fresh && "$runner" --dir out -- "$tavrin" ../in/SCRIPT.TXT; }
run_uudecode() { fresh && "$runner" --dir out -- uudecode -o DATA.BIN ../in/DATA.UU; }
run_wrap_small() { fresh && "$runner" --in in/wrap.keys --dir out -- "$tavrin" ../in/SMALL.TXT; }
run_filter_small() { fresh && "$runner" --in in/filter.keys --dir out -- "$tavrin" ../in/SMALLCAP.TXT; }

median() {  # file column
  sort -g -k"$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END {
    if (NR % 2) print v[(NR + 1) / 2]; else printf "%.6f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Runs the two cases alternately, the first one first on even rounds and second on odd ones.
measure() {  # name case-a case-b [rounds]
  : >"times/$2" && : >"times/$3"
  say "timing $1"
  for ((i = 0; i < ${4:-$runs}; i++)); do
    if ((i % 2 == 0)); then
      "run_$2" >>"times/$2"
      "run_$3" >>"times/$3"
    else
      "run_$3" >>"times/$3"
      "run_$2" >>"times/$2"
    fi
  done
}

# Each run must have done its work: the rebuilt files equal the original, and the filtered
# capture holds nearly all of the text (tabs expanded, trailing blanks and the empty lines
# at the top of a page gone).
check_extraction() {
  run_extract >/dev/null && cmp -s out/DATA.BIN in/DATA.BIN || { say "extraction differs"; exit 1; }
  run_uudecode >/dev/null && cmp -s out/DATA.BIN in/DATA.BIN || { say "uudecode differs"; exit 1; }
}
check_filter() {
  run_filter >/dev/null
  local got
  got=$(stat -c %s out/CAPTUR.OUT)
  ((got * 10 >= text_bytes * 9)) || { say "the filter wrote only $got bytes"; exit 1; }
}

# The short runs first, before the large inputs exist; they take milliseconds and vary
# more, so they get five times as many rounds.
say "making the binary inputs"
"$inputs" binary "$binary_bytes" in/DATA.BIN
capture DATA.BIN DATA .BAS encode.keys SCRIPT.TXT
uuencode in/DATA.BIN DATA.BIN >in/DATA.UU
check_extraction
measure "encode" encode uuencode $((runs * 5))
measure "extract" extract uudecode $((runs * 5))

say "making the texts"
"$inputs" text "$text_bytes" in/TEXT.TXT
"$inputs" text "$small_bytes" in/SMALL.TXT
capture TEXT.TXT TEXT .TV wrap.keys CAPTURE.TXT
capture SMALL.TXT SMALL .TV wrap.keys SMALLCAP.TXT
check_filter
measure "wrap" wrap split
measure "filter" filter tr
# The terminal's share of a wrap is a few percent, less than the file system's run-to-run
# spread: five times as many rounds.
measure "wrap on a pseudo-terminal" wrap_pty wrap_null $((runs * 5))
measure "wrap and filter of 1 MB" wrap_small filter_small

row() {  # comparison baseline case-a case-b target
  local a b
  a=$(median "times/$3" 1)
  b=$(median "times/$4" 1)
  # The texts go through the environment: awk -v would turn "\r" into a carriage return.
  name=$1 base=$2 awk -v a="$a" -v b="$b" -v t="$5" 'BEGIN {
    r = a / b; printf "| %s | %s | %.4f | %.4f | %.2f | <= %s | %s |\n", ENVIRON["name"],
      ENVIRON["base"], a, b, r, t, (r <= t ? "met" : "missed") }'
}

memory() {  # name case-large case-small
  local large small
  large=$(median "times/$2" 2)
  small=$(median "times/$3" 2)
  awk -v n="$1" -v l="$large" -v s="$small" 'BEGIN {
    printf "| %s | %d | %d | %d | %s |\n", n, l, s, l - s, (l <= 8192 && l - s <= 1024 ? "met" : "missed") }'
}

mb=$(awk -v b="$text_bytes" 'BEGIN { printf "%g", b / 1e6 }')
echo "Medians of $runs runs of each side ($((runs * 5)) for encoding, extraction and the"
echo "pseudo-terminal), run alternately;"
echo "times in seconds, whole processes."
echo
echo "| comparison | baseline | tavrin s | baseline s | ratio | target | |"
echo "|---|---|---|---|---|---|---|"
row "wrap a $mb MB text into pages" '`split -l 81`' wrap split 1.5
row "filter its captured pages" "\`tr -d '\\r'\`" filter tr 2
row "encode a $binary_bytes-byte file" '`uuencode`' encode uuencode 1.5
row "extract its captured script" '`uudecode`' extract uudecode 1.5
row "wrap, output on a pseudo-terminal" 'the same wrap, output to /dev/null' wrap_pty wrap_null 1.1
echo
echo "Peak resident memory, KiB (medians; target: at most 8192, and at most 1024 above the 1 MB run)."
echo
echo "| run | $mb MB input | 1 MB input | difference | |"
echo "|---|---|---|---|---|"
memory "wrap" wrap wrap_small
memory "filter" filter filter_small
