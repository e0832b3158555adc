#!/usr/bin/env bash
# Spot detection: glintmend-cli --detect on 20 photo-like 12-megapixel JPEGs
# beside decoding the same files with libjpeg-turbo's djpeg -dct float,
# both pinned to one core (target: at most 1.5 x the decoding); then
# --jobs 2 beside --jobs 1 on two cores (target: at least 1.8 x faster).
# farm-bench alternates the two commands and takes the ratio pair by pair:
# quote the medians; the spread tells how busy the machine was.
#   bench/detect.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."

CLI=build/bench/src/cli/glintmend-cli
[ -x "$CLI" ] || { echo "detect.sh: build the bench preset first ($CLI)" >&2; exit 1; }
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

echo "== --detect --jobs 1 against djpeg -dct float, both on core 1 (target <= 1.5)"
farm-bench -n "$RUNS" --timeout 1800 --pin 1 --vs "sh -c 'for f in $files; do djpeg -dct float \$f > /dev/null; done'" \
  -- sh -c "exec $PWD/$CLI --detect --jobs 1 $files > /dev/null"

echo "== --detect --jobs 2 against --jobs 1, on cores 0 and 1 (target: ratio <= 0.55, 1.8 x faster)"
farm-bench -n "$RUNS" --timeout 1800 --pin 0,1 --vs "sh -c 'exec $PWD/$CLI --detect --jobs 1 $files > /dev/null'" \
  -- sh -c "exec $PWD/$CLI --detect --jobs 2 $files > /dev/null"
