#!/usr/bin/env bash
# Spot detection: glintmend-cli --detect on 10 photo-like 12-megapixel JPEGs
# beside decoding the same files with libjpeg-turbo's djpeg -dct float,
# both pinned to one core. Target: at most 1.5 x the decoding.
set -euo pipefail
cd "$(dirname "$0")/.."

CLI=build/bench/src/cli/glintmend-cli
[ -x "$CLI" ] || { echo "detect.sh: build the bench preset first ($CLI)" >&2; exit 1; }

WIDTH=4000
HEIGHT=3000
COUNT=10
PHOTOS=build/bench/detect-photos
SEED_OFFSET=100
source bench/tools/photos.sh
make_photos
echo "$COUNT photos of ${WIDTH}x$HEIGHT in $PHOTOS"

ours="taskset -c 1 $CLI --detect $PHOTOS/p??.jpg > /dev/null"
decode="taskset -c 1 sh -c 'for f in $PHOTOS/p??.jpg; do djpeg -dct float \"\$f\" > /dev/null; done'"
json=$(mktemp)
trap 'rm -f "$json"' EXIT

hyperfine --warmup 1 --runs 5 --export-json "$json" \
  -n "glintmend-cli --detect" "$ours" -n "djpeg -dct float" "$decode"

# Ratios of the mean wall-clock and CPU (user) times, glintmend-cli first in
# the file; on a busy machine the CPU time is the steadier of the two.
awk -F'[:,]' '/"mean"/ { m[n++] = $2 } /"user"/ { u[k++] = $2 } END {
  printf "glintmend-cli --detect / djpeg -dct float: %.2f wall, %.2f CPU (target <= 1.5)\n",
    m[0] / m[1], u[0] / u[1] }' "$json"
