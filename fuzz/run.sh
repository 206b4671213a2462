#!/usr/bin/env bash
# Builds the fuzz targets and runs each one for a bounded time on a copy of its seed corpus.
#   fuzz/run.sh                 every target for 60 s
#   fuzz/run.sh --ci            the same, as CI runs it (fails on any finding)
#   fuzz/run.sh 3600 extract    one target (names without _fuzz) for an hour
# Findings are left in build/fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
seconds=60
[ "${1:-}" = "--ci" ] && shift
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then seconds=$1; shift; fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null
targets=("$@")
if ((${#targets[@]} == 0)); then
  for src in fuzz/*_fuzz.cc; do
    [ -e "$src" ] || continue
    t=$(basename "$src" .cc)
    targets+=("${t%_fuzz}")
  done
fi
status=0
for t in "${targets[@]}"; do
  bin=$top/build/fuzz/fuzz/${t}_fuzz
  work=$top/build/fuzz/corpus/$t
  findings=$top/build/fuzz/findings/$t
  log=$top/build/fuzz/$t.log
  mkdir -p "$work" "$findings"
  if [ -d "fuzz/corpus/$t" ]; then cp -n fuzz/corpus/"$t"/* "$work"/ 2>/dev/null || true; fi
  # Targets that write files do so in their own temporary directories; findings land here.
  if (cd "$findings" && "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$findings/" -print_final_stats=1 "$work") >"$log" 2>&1; then
    execs=$(grep -a -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
    echo "fuzz $t: ${execs:-?} executions in ${seconds}s, no findings"
  else
    echo "fuzz $t: FINDING (see $log and $findings)"
    tail -n 30 "$log"
    status=1
  fi
done
exit $status
