#!/usr/bin/env bash
# Runs every fuzzer for a bounded time with a fixed seed: fuzz/run.sh BUILD_DIR SECONDS
# A crash, a failed property or a timeout fails the run; the input that caused it is
# kept under the printed path, to be added to fuzz/regressions/TARGET/.
set -euo pipefail
build=${1:?build directory}
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for target in text_reader line_start_scan profile signature_pass entry_index converter; do
  mkdir -p "$work/$target/corpus" "$work/$target/findings"
  log="$work/$target/log"
  if "$build/${target}_fuzzer" -seed=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/$target/findings/" \
      "$work/$target/corpus" "$here/corpus/$target" "$here/regressions/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    corpus=$(ls "$work/$target/corpus" | wc -l)
    echo "$target: $runs inputs in ${seconds} s, no failure; corpus grew by $corpus inputs"
  else
    echo "$target: FAILED"
    tail -n 40 "$log"
    mkdir -p "${TMPDIR:-/tmp}/plumo-fuzz-findings/$target"
    cp "$work/$target/findings/"* "${TMPDIR:-/tmp}/plumo-fuzz-findings/$target/" 2>/dev/null || true
    echo "the input is kept in ${TMPDIR:-/tmp}/plumo-fuzz-findings/$target/"
    status=1
  fi
done
exit $status
