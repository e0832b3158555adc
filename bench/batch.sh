#!/usr/bin/env bash
# The whole batch: 20 photo-like 12-megapixel JPEGs converted to JPEG at
# Q = 90 by glintmend-cli, beside libjpeg-turbo's own tools doing the same
# file by file (djpeg -dct float | cjpeg -dct float -quality 90 -baseline).
# Also the peak memory of glintmend-cli against one decoded image.
set -euo pipefail
cd "$(dirname "$0")/.."

CLI=build/bench/src/cli/glintmend-cli
[ -x "$CLI" ] || { echo "batch.sh: build the bench preset first ($CLI)" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || scripts/setup.sh time

WIDTH=4000
HEIGHT=3000
COUNT=20
PHOTOS=build/bench/batch-photos
source bench/tools/photos.sh
make_photos
rm -f "$PHOTOS"/p*_*.jpg
echo "$COUNT photos of ${WIDTH}x$HEIGHT, $(du -sh "$PHOTOS" | cut -f1) in $PHOTOS"

ours="$CLI T=1 Q=90 $PHOTOS/p??.jpg > /dev/null"
pipe="for f in $PHOTOS/p??.jpg; do djpeg -dct float \"\$f\" | cjpeg -dct float -quality 90 -baseline > \"\${f%.jpg}_.jpg\"; done"
json=$(mktemp)
trap 'rm -f "$json"; rm -f "$PHOTOS"/p*_*.jpg' EXIT

hyperfine --warmup 1 --runs 5 --prepare "rm -f $PHOTOS/p*_*.jpg" --export-json "$json" \
  -n "glintmend-cli" "$ours" -n "djpeg | cjpeg" "$pipe"

# Ratio of the two means (glintmend-cli first in the file).
awk -F'[:,]' '/"mean"/ { m[n++] = $2 } END {
  printf "glintmend-cli / (djpeg | cjpeg): %.2f (target <= 0.75)\n", m[0] / m[1] }' "$json"

# Peak memory against one decoded image (24 bits per pixel).
rm -f "$PHOTOS"/p*_*.jpg
rss=$(/usr/bin/time -f '%M' "$CLI" T=1 Q=90 "$PHOTOS"/p??.jpg 2>&1 >/dev/null | tail -n 1)
awk -v rss="$rss" -v bytes=$((WIDTH * HEIGHT * 3)) 'BEGIN {
  printf "glintmend-cli peak memory: %.1f MB = %.2f x one decoded image of %.1f MB (target <= 2.5)\n",
    rss * 1024 / 1e6, rss * 1024 / bytes, bytes / 1e6 }'
