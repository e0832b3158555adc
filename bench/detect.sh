#!/usr/bin/env bash
# Spot detection: glintmend-cli --detect on 20 photo-like 12-megapixel JPEGs
# beside decoding the same files with libjpeg-turbo's djpeg -dct float,
# both pinned to one core (target: at most 1.5 x the decoding); then
# --jobs 2 beside --jobs 1 on two cores (target: at least 1.8 x faster).
# The two commands of a pair run in turn, A B A B ..., timed by
# /usr/bin/time; the figures are the medians of the ratios pair by pair
# (CPU time = user + sys, and wall time), with their spread: a wide spread
# says the machine was busy.
#   bench/detect.sh [RUNS]
# CLI=path/to/glintmend-cli times another build (a build from before a
# change, to compare with this one).
set -euo pipefail
cd "$(dirname "$0")/.."

CLI=${CLI:-build/bench/src/cli/glintmend-cli}
case "$CLI" in /*) ;; *) CLI=$PWD/$CLI ;; esac
[ -x "$CLI" ] || { echo "detect.sh: build the bench preset first ($CLI)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "detect.sh: needs /usr/bin/time (make bench installs it)" >&2; exit 1; }
RUNS=${1:-5}

WIDTH=4000
HEIGHT=3000
COUNT=20
PHOTOS=build/bench/detect-photos
SEED_OFFSET=100
source bench/tools/photos.sh
make_photos
files=$(ls "$PWD/$PHOTOS"/p??.jpg | tr '\n' ' ')
echo "$COUNT photos of ${WIDTH}x$HEIGHT in $PHOTOS"
echo "machine: $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg); $RUNS pairs"

# "user sys wall" seconds of one run of a shell command on the given cores.
timed() {  # CORES COMMAND
  local out
  out=$(/usr/bin/time -f '%U %S %e' taskset -c "$1" sh -c "$2" 2>&1 > /dev/null) ||
    { echo "detect.sh: failed: $2" >&2; exit 1; }
  echo "$out" | tail -n 1
}

# A against B, in turn, RUNS times: medians and spreads of A/B.
pair() {  # CORES A B
  local r a b rows
  rows=$(mktemp)
  timed "$1" "$2" > /dev/null  # warm the page cache
  for ((r = 0; r < RUNS; r++)); do
    a=$(timed "$1" "$2")
    b=$(timed "$1" "$3")
    echo "$a $b" >> "$rows"
  done
  awk '
    function median(v, m,   i, j, t) {
      for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      return m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
    }
    function show(name, v, m,   lo, hi, i) {
      lo = hi = v[1]
      for (i = 2; i <= m; i++) { if (v[i] < lo) lo = v[i]; if (v[i] > hi) hi = v[i] }
      printf "  %-22s median %.3f  (min %.3f, max %.3f)\n", name, median(v, m), lo, hi
    }
    { n++; cpu[n] = ($1 + $2) / ($4 + $5); wall[n] = $3 / $6; ca[n] = $1 + $2; cb[n] = $4 + $5 }
    END {
      show("A / B, CPU time", cpu, n); show("A / B, wall time", wall, n)
      show("A, CPU seconds", ca, n); show("B, CPU seconds", cb, n)
    }' "$rows"
  rm -f "$rows"
}

echo "== A: --detect --jobs 1; B: djpeg -dct float; both on core 1 (target: A / B <= 1.5)"
pair 1 "exec $CLI --detect --jobs 1 $files" "for f in $files; do djpeg -dct float \$f; done"

echo "== A: --detect --jobs 2; B: --detect --jobs 1; on cores 0 and 1 (target: wall A / B <= 0.55, 1.8 x faster)"
pair 0,1 "exec $CLI --detect --jobs 2 $files" "exec $CLI --detect --jobs 1 $files"
