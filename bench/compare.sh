#!/usr/bin/env bash
# Times the release tavrin against standard tools that do similar work and against the floor
# (bench_floor: the same bytes written into the same number of files with one open, write
# and close each, or copied through one 1 MB buffer), on inputs generated here from a fixed
# seed, and prints each comparison as the ratios of the medians (tavrin's time / the
# baseline's time and / the floor's, whole processes, the three run in turn), the system
# calls per page file of the large wrap, then the peak resident memory of the large runs
# against the same runs on a 1 MB input, and last the goals with their figures.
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

# uuencode and uudecode come with Debian's sharutils; strace counts the system calls; the
# bench preset, which builds the helpers below, needs Google Benchmark.
"$root/scripts/install-missing" sharutils strace libbenchmark-dev >&2

say "building"
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release --target tavrin >/dev/null &&
  cmake --preset bench >/dev/null &&
  cmake --build --preset bench --target bench_inputs bench_runner bench_floor >/dev/null)
tavrin=$root/build/release/tavrin
inputs=$root/build/bench/bench/bench_inputs
runner=$root/build/bench/bench/bench_runner
floor=$root/build/bench/bench/bench_floor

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
# everything else; the filter takes the default output name. The wrap is chosen by its
# answer, not on the command line, so that it makes every search a wrap makes.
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

# How many page files the last capture wrote.
pages_written() {  # prefix extension
  find out -maxdepth 1 -name "$1*$2" | wc -l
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
# The floors: the wrap's and the encoding's input bytes into as many files as they write
# pages, and the captures copied into one file, as the filter and the extraction read them.
run_floor_text() {
  fresh && "$runner" --dir out -- "$floor" pages ../in/TEXT.TXT "$text_pages" TEXT .TV
}
run_floor_binary() {
  fresh && "$runner" --dir out -- "$floor" pages ../in/DATA.BIN "$binary_pages" DATA .BAS
}
run_floor_capture() { fresh && "$runner" --in in/CAPTURE.TXT --out out/CAPTUR.OUT -- "$floor" copy; }
run_floor_script() { fresh && "$runner" --in in/SCRIPT.TXT --out out/DATA.BIN -- "$floor" copy; }
run_wrap_small() { fresh && "$runner" --in in/wrap.keys --dir out -- "$tavrin" ../in/SMALL.TXT; }
run_filter_recovery() { fresh && "$runner" --in in/filter.keys --dir out -- "$tavrin" ../in/CAPTURER.TXT; }
run_filter_small() { fresh && "$runner" --in in/filter.keys --dir out -- "$tavrin" ../in/SMALLCAP.TXT; }
# The same capture read through -, standard input (copied into a temporary file first), and
# named, both with -y; the temporary file goes into the run's output directory.
run_filter_stdin() {
  fresh && TMPDIR=$work/out "$runner" --in in/CAPTURE.TXT --dir out -- "$tavrin" -y -
}
run_filter_named() { fresh && "$runner" --dir out -- "$tavrin" -y ../in/CAPTURE.TXT; }
# The same capture with every page quoted-printable: decoded into a temporary file, which
# goes into the run's output directory.
run_filter_qp() { fresh && TMPDIR=$work/out "$runner" --dir out -- "$tavrin" -y ../in/CAPTUREQP.TXT; }
# The same pages as one file each, in one directory, read as several inputs.
run_filter_pages() { fresh && "$runner" --dir out -- "$tavrin" -y -o PAGES.OUT ../in/pages; }

median() {  # file column
  sort -g -k"$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END {
    if (NR % 2) print v[(NR + 1) / 2]; else printf "%.6f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Runs the cases in turn, each round starting with the next one, so that every case runs
# after every other equally often.
measure() {  # name rounds case...
  local name=$1 rounds=$2
  shift 2
  local cases=("$@") n=$#
  for c in "${cases[@]}"; do : >"times/$c"; done
  say "timing $name"
  for ((i = 0; i < rounds; i++)); do
    for ((k = 0; k < n; k++)); do
      c=${cases[(i + k) % n]}
      "run_$c" >>"times/$c"
    done
  done
}

# Each run must have done its work: the rebuilt files equal the original, and the filtered
# capture holds nearly all of the text (tabs expanded, trailing blanks gone).
check_extraction() {
  run_extract >/dev/null && cmp -s out/DATA.BIN in/DATA.BIN || { say "extraction differs"; exit 1; }
  run_uudecode >/dev/null && cmp -s out/DATA.BIN in/DATA.BIN || { say "uudecode differs"; exit 1; }
}
check_filter() {
  run_filter >/dev/null
  local got
  got=$(stat -c %s out/CAPTUR.OUT)
  ((got * 10 >= text_bytes * 9)) || { say "the filter wrote only $got bytes"; exit 1; }
  mv out/CAPTUR.OUT in/CAPTUR.OUT
  run_filter_stdin >/dev/null
  cmp -s out/STDIN.OUT in/CAPTUR.OUT || { say "the filter through - wrote another text"; exit 1; }
  rm in/CAPTUR.OUT
}

# The short runs first, before the large inputs exist; they take milliseconds and vary
# more, so they get five times as many rounds.
say "making the binary inputs"
"$inputs" binary "$binary_bytes" in/DATA.BIN
capture DATA.BIN DATA .BAS encode.keys SCRIPT.TXT
uuencode in/DATA.BIN DATA.BIN >in/DATA.UU
binary_pages=$(pages_written DATA .BAS)
check_extraction
measure "encode" $((runs * 5)) encode uuencode floor_binary
measure "extract" $((runs * 5)) extract uudecode floor_script

say "making the texts"
"$inputs" text "$text_bytes" in/TEXT.TXT
"$inputs" text "$small_bytes" in/SMALL.TXT
capture TEXT.TXT TEXT .TV wrap.keys CAPTURE.TXT
"$inputs" join-qp out/TEXT .TV in/CAPTUREQP.TXT
text_pages=$(pages_written TEXT .TV)
mkdir in/pages
find out -maxdepth 1 -name 'TEXT*.TV' -exec mv -t in/pages {} +
# The same capture with the text's recovery page after its pages (which -R leaves as they are).
fresh
"$runner" --in in/wrap.keys --dir out -- "$tavrin" -R ../in/TEXT.TXT >/dev/null
cat in/CAPTURE.TXT out/TEXTR.TV >in/CAPTURER.TXT
capture SMALL.TXT SMALL .TV wrap.keys SMALLCAP.TXT
check_filter
measure "wrap" "$runs" wrap split floor_text
measure "filter" "$runs" filter tr floor_capture
measure "filter with the recovery page" "$runs" filter_recovery filter
# The terminal's share of a wrap is a few percent, less than the file system's run-to-run
# spread: five times as many rounds. Its floor is the wrap's.
measure "wrap on a pseudo-terminal" $((runs * 5)) wrap_pty wrap_null
measure "wrap and filter of 1 MB" "$runs" wrap_small filter_small
measure "filter through -" "$runs" filter_stdin filter_named
run_filter_qp >/dev/null && mv out/CAPTUR.OUT times/qp.out
run_filter_named >/dev/null
cmp -s out/CAPTUR.OUT times/qp.out || { say "the quoted-printable capture filters otherwise"; exit 1; }
rm -f times/qp.out
measure "filter, every page quoted-printable" "$runs" filter_qp filter_named
measure "filter of one page a file" "$runs" filter_pages filter_named

# System calls per page file of the large wrap into an empty directory, every call of the
# process counted (its start and the reading of the input included); the floor's for
# comparison.
say "counting system calls"
syscalls() {  # case: the calls of one run under strace, divided by the text's pages
  local log=$work/times/strace.$1
  fresh
  "$runner" --in "${2:-/dev/null}" --dir out -- strace -f -c -o "$log" "${@:3}" >/dev/null
  awk -v p="$text_pages" '$NF == "total" { printf "%.2f\n", $4 / p }' "$log"
}
calls_wrap=$(syscalls wrap in/wrap.keys "$tavrin" ../in/TEXT.TXT)
calls_floor=$(syscalls floor /dev/null "$floor" pages ../in/TEXT.TXT "$text_pages" TEXT .TV)

# One line of the comparison table; a target of - is none. The ratios are kept for the
# goals in ratio.<case-a>.<base|floor>.
row() {  # comparison baseline case-a case-b case-floor target-base target-floor
  local a b f
  a=$(median "times/$3" 1)
  b=$(median "times/$4" 1)
  f=$(median "times/$5" 1)
  awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f\n", a / b }' >"times/ratio.$3.base"
  awk -v a="$a" -v f="$f" 'BEGIN { printf "%.2f\n", a / f }' >"times/ratio.$3.floor"
  # The texts go through the environment: awk -v would turn "\r" into a carriage return.
  name=$1 base=$2 awk -v a="$a" -v b="$b" -v f="$f" -v tb="$6" -v tf="$7" '
    function target(r, t) { return t == "-" ? "" : sprintf("<= %s %s", t, (r <= t ? "met" : "missed")) }
    BEGIN {
      rb = a / b; rf = a / f
      printf "| %s | %s | %.4f | %.4f | %.4f | %.2f | %.2f | %s | %s |\n", ENVIRON["name"],
        ENVIRON["base"], a, b, f, rb, rf, target(rb, tb), target(rf, tf) }'
}

memory() {  # name case-large case-small [limit-KiB, 4096 when not given]
  local large small
  large=$(median "times/$2" 2)
  small=$(median "times/$3" 2)
  awk -v n="$1" -v l="$large" -v s="$small" -v m="${4:-4096}" 'BEGIN {
    printf "| %s | %d | %d | %d | %s |\n", n, l, s, l - s, (l <= m && l - s <= 1024 ? "met" : "missed") }'
}

mb=$(awk -v b="$text_bytes" 'BEGIN { printf "%g", b / 1e6 }')
echo "Medians of $runs runs of each case ($((runs * 5)) for encoding, extraction and the"
echo "pseudo-terminal), run in turn; times in seconds, whole processes. The floor writes the"
echo "same bytes into as many files ($text_pages pages of the text, $binary_pages of the script) with"
echo "one open, write and close each, or copies the capture through a 1 MB buffer."
echo
echo "| comparison | baseline | tavrin s | baseline s | floor s | / baseline | / floor | target / baseline | target / floor |"
echo "|---|---|---|---|---|---|---|---|---|"
row "wrap a $mb MB text into pages" '`split -l 81`' wrap split floor_text 0.8 1.35
row "filter its captured pages" "\`tr -d '\\r'\`" filter tr floor_capture 1.0 -
row "encode a $binary_bytes-byte file" '`uuencode`' encode uuencode floor_binary 1.5 -
row "extract its captured script" '`uudecode`' extract uudecode floor_script 1.5 -
row "wrap, output on a pseudo-terminal" 'the same wrap, output to /dev/null' wrap_pty wrap_null floor_text 1.1 -
row "filter its capture with its recovery page" 'the same capture without it' filter_recovery filter floor_capture 1.2 -
row "filter its capture read through \`-\` with \`-y\`" 'the same capture named' filter_stdin filter_named floor_capture 2.0 -
row "filter its capture with every page quoted-printable" 'the plain capture' filter_qp filter_named floor_capture 2.0 -
echo
echo "System calls per page file, wrapping the $mb MB text into an empty directory: tavrin"
echo "$calls_wrap, the floor $calls_floor (every call of the process, divided by the $text_pages pages)."
echo
echo "Peak resident memory, KiB (medians; target: at most 4096, and at most 1024 above the 1 MB run)."
echo
echo "| run | $mb MB input | 1 MB input | difference | |"
echo "|---|---|---|---|---|"
memory "wrap" wrap wrap_small
memory "filter" filter filter_small
memory "filter through \`-\` (against the named run; at most 8192)" filter_stdin filter_named 8192
memory "filter, every page quoted-printable (against the plain capture)" filter_qp filter_named
memory "filter of the $text_pages pages as one file each (against the one-file run; at most 8192)" \
  filter_pages filter_named 8192

# The goals, from the figures above.
goal() {  # comparison figure goal met
  printf '| %s | %s | %s | %s |\n' "$1" "$2" "$3" "$(awk "BEGIN { print ($4) ? \"met\" : \"missed\" }")"
}
wrap_base=$(cat times/ratio.wrap.base)
wrap_floor=$(cat times/ratio.wrap.floor)
filter_base=$(cat times/ratio.filter.base)
stdin_base=$(cat times/ratio.filter_stdin.base)
qp_base=$(cat times/ratio.filter_qp.base)
recovery_base=$(cat times/ratio.filter_recovery.base)
rss() { median "times/$1" 2; }
rss_wl=$(rss wrap) rss_ws=$(rss wrap_small) rss_fl=$(rss filter) rss_fs=$(rss filter_small)
echo
echo "| goal | figure | target | |"
echo "|---|---|---|---|"
goal "wrap $mb MB / \`split -l 81\`" "$wrap_base" "0.8 or less" "$wrap_base <= 0.8"
goal "wrap $mb MB / floor" "$wrap_floor" "1.35 or less" "$wrap_floor <= 1.35"
goal "filter its capture / \`tr -d '\\r'\`" "$filter_base" "1.0 or less" "$filter_base <= 1.0"
goal "filter with the recovery page / without it" "$recovery_base" "1.2 or less" "$recovery_base <= 1.2"
goal "filter through \`-\` / the same capture named" "$stdin_base" "2.0 or less" "$stdin_base <= 2.0"
goal "peak RSS of the filter through \`-\`" "$(rss filter_stdin) KiB" "8 MB or less" "$(rss filter_stdin) <= 8192"
goal "filter, every page quoted-printable / the plain capture" "$qp_base" "2.0 or less" "$qp_base <= 2.0"
goal "peak RSS of the filter, every page quoted-printable" "$(rss filter_qp) KiB" "8 MB or less" "$(rss filter_qp) <= 8192"
goal "peak RSS of the filter of one page a file, and above the one-file run" \
  "$(rss filter_pages) KiB, $(($(rss filter_pages) - $(rss filter_named))) KiB" \
  "8 MB or less, 1 MB or less" \
  "$(rss filter_pages) <= 8192 && $(rss filter_pages) - $(rss filter_named) <= 1024"
goal "system calls per page file, into an empty directory" "$calls_wrap" "4 or fewer" "$calls_wrap <= 4"
goal "peak RSS, 1 MB / $mb MB input" \
  "wrap $rss_ws / $rss_wl, filter $rss_fs / $rss_fl KiB" "4 MB or less, the same for both" \
  "$rss_wl <= 4096 && $rss_fl <= 4096 && $rss_wl - $rss_ws <= 1024 && $rss_fl - $rss_fs <= 1024 && $rss_ws - $rss_wl <= 1024 && $rss_fs - $rss_fl <= 1024"
