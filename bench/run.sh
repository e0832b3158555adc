#!/usr/bin/env bash
# Runs every benchmark program, then every bench/*.sh script (whole-command
# comparisons with hyperfine). Each figure stands beside its reference.
set -euo pipefail
cd "$(dirname "$0")/.."
BENCH_DIR=build/bench/bench
for program in "$BENCH_DIR"/*; do
  [ -x "$program" ] && [ -f "$program" ] || continue
  echo "== $(basename "$program")"
  "$program" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
done
for script in bench/*.sh; do
  [ "$script" = bench/run.sh ] && continue
  echo "== $script"
  bash "$script"
done
