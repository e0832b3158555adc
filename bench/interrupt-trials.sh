#!/usr/bin/env bash
# Interrupted batches, many times: glintmend-cli --jobs 2 over photos of
# 12 MP, stopped by SIGINT, SIGTERM or SIGKILL at a random moment, then run
# again with --skip-done. Counts, over all runs:
#  - partial files: an output name holding anything but the bytes of an
#    uninterrupted run;
#  - leftovers: any other file left in the output folder (a temporary one);
#  - reruns that did not end with exactly one output per source, each
#    byte for byte that of the uninterrupted run.
# Everything but "runs" should be 0. RUNS (default 10) per signal, T (0 BMP,
# the default, or 1 JPEG), COUNT photos (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."

CLI=build/bench/src/cli/glintmend-cli
[ -x "$CLI" ] || { echo "interrupt-trials.sh: build the bench preset first ($CLI)" >&2; exit 1; }
RUNS=${RUNS:-10}
T=${T:-0}
WIDTH=4000
HEIGHT=3000
COUNT=${COUNT:-20}
PHOTOS=build/bench/batch-photos
source bench/tools/photos.sh
make_photos
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sources=("$PHOTOS"/p??.jpg)
sources=("${sources[@]:0:$COUNT}")
ext=$([ "$T" = 1 ] && echo jpg || echo bmp)

mkdir "$work/reference"
start=$(date +%s.%N)
"$CLI" --jobs 2 T="$T" -o "$work/reference" "${sources[@]}" > /dev/null
whole=$(echo "$(date +%s.%N) - $start" | bc)
echo "$COUNT photos of ${WIDTH}x$HEIGHT, T=$T; an uninterrupted run takes ${whole} s"
echo "machine: $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg)"

# Every file in $1 against the reference: prints "partial leftovers".
check() {
  local partial=0 leftover=0 f name
  for f in "$1"/* "$1"/.[!.]*; do
    [ -e "$f" ] || continue
    name=$(basename "$f")
    if [ -f "$work/reference/$name" ]; then
      cmp -s "$f" "$work/reference/$name" || partial=$((partial + 1))
    else
      leftover=$((leftover + 1))
    fi
  done
  echo "$partial $leftover"
}

total_runs=0; total_partial=0; total_leftover=0; bad_reruns=0; statuses=""
for signal in INT TERM KILL; do
  runs=0; partial=0; leftover=0; interrupted=0
  for run in $(seq "$RUNS"); do
    out="$work/out"
    rm -rf "$out"; mkdir "$out"
    "$CLI" --jobs 2 T="$T" -o "$out" "${sources[@]}" > /dev/null 2>"$work/err" &
    pid=$!
    sleep "$(awk -v max="$whole" -v seed="$RANDOM" 'BEGIN { srand(seed); printf "%.3f", rand() * max }')"
    kill -s "$signal" "$pid" 2>/dev/null || true
    status=0; wait "$pid" || status=$?
    statuses="$statuses $signal:$status"
    [ "$status" -ne 0 ] && interrupted=$((interrupted + 1))
    read -r p l < <(check "$out")
    partial=$((partial + p)); leftover=$((leftover + l)); runs=$((runs + 1))
    # The rerun completes the set.
    "$CLI" --skip-done --jobs 2 T="$T" -o "$out" "${sources[@]}" > /dev/null 2>&1 || true
    read -r p l < <(check "$out")
    made=$(find "$out" -maxdepth 1 -name "*_.$ext" | wc -l)
    if [ "$p" -ne 0 ] || [ "$l" -ne 0 ] || [ "$made" -ne "$COUNT" ] ||
       [ "$(find "$out" -mindepth 1 | wc -l)" -ne "$COUNT" ]; then
      bad_reruns=$((bad_reruns + 1))
    fi
  done
  echo "SIG$signal: $runs runs ($interrupted stopped before the end), partial files $partial, leftovers $leftover"
  total_runs=$((total_runs + runs)); total_partial=$((total_partial + partial)); total_leftover=$((total_leftover + leftover))
done
echo "all: $total_runs runs, partial files $total_partial, leftovers $total_leftover, reruns not completing the set $bad_reruns"
echo "exit statuses:$statuses"
