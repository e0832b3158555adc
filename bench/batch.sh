#!/usr/bin/env bash
# The whole batch: photo-like JPEGs converted to JPEG at Q = 90 by
# glintmend-cli, beside libjpeg-turbo's own tools doing the same file by file
# (djpeg -dct float | cjpeg -dct float -quality 90 -baseline), both pinned to
# one core so that the pipe's two processes cannot spread over two:
#  - 20 photos of 12 megapixels;
#  - one photo of 24 megapixels (a single file pays every first touch of
#    fresh memory);
# then --jobs 2 against --jobs 1 on both cores, and the peak memory of
# --jobs 1 and --jobs 2 against one decoded image.
set -euo pipefail
cd "$(dirname "$0")/.."

CLI=build/bench/src/cli/glintmend-cli
[ -x "$CLI" ] || { echo "batch.sh: build the bench preset first ($CLI)" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || scripts/setup.sh time
RUNS=${RUNS:-5}

WIDTH=4000
HEIGHT=3000
COUNT=20
PHOTOS=build/bench/batch-photos
LARGE=build/bench/large-photo
source bench/tools/photos.sh
# Both sets are made again when MakePhoto changes.
if [ bench/tools/MakePhoto.cpp -nt build/bench/MakePhoto ]; then rm -rf "$LARGE"; fi
make_photos
(WIDTH=6000 HEIGHT=4000 COUNT=1 PHOTOS=$LARGE SEED_OFFSET=98 && make_photos)
LARGE_PHOTO=$LARGE/p1.jpg
rm -f "$PHOTOS"/p*_*.jpg "$LARGE"/p*_*.jpg
echo "$COUNT photos of ${WIDTH}x$HEIGHT, $(du -sh "$PHOTOS" | cut -f1) in $PHOTOS; one of 6000x4000 in $LARGE"
echo "machine: $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg)"

json=$(mktemp)
trap 'rm -f "$json"; rm -f "$PHOTOS"/p*_*.jpg "$LARGE"/p*_*.jpg' EXIT

# Median of the first command over the median of the second, from hyperfine's JSON.
ratio() {  # LABEL TARGET
  awk -F'[:,]' -v label="$1" -v target="$2" '/"median"/ { m[n++] = $2 } END {
    printf "%s: %.3f s / %.3f s = %.2f (target %s)\n", label, m[0], m[1], m[0] / m[1], target }' "$json"
}

# One core each, the same core.
pipe_all="for f in $PHOTOS/p??.jpg; do djpeg -dct float \"\$f\" | cjpeg -dct float -quality 90 -baseline > \"\${f%.jpg}_.jpg\"; done"
hyperfine --warmup 1 --runs "$RUNS" --prepare "rm -f $PHOTOS/p*_*.jpg" --export-json "$json" \
  -n "glintmend-cli --jobs 1, one core" "taskset -c 1 $CLI --jobs 1 T=1 Q=90 $PHOTOS/p??.jpg > /dev/null" \
  -n "djpeg | cjpeg, one core" "taskset -c 1 bash -c '$pipe_all'"
ratio "20 x 12 MP, glintmend-cli / (djpeg | cjpeg), both on one core" "<= 0.66"

pipe_large="djpeg -dct float $LARGE_PHOTO | cjpeg -dct float -quality 90 -baseline > ${LARGE_PHOTO%.jpg}_.jpg"
hyperfine --warmup 1 --runs "$((RUNS * 3))" --prepare "rm -f $LARGE/p*_*.jpg" --export-json "$json" \
  -n "glintmend-cli, one core" "taskset -c 1 $CLI --jobs 1 T=1 Q=90 $LARGE_PHOTO > /dev/null" \
  -n "djpeg | cjpeg, one core" "taskset -c 1 bash -c '$pipe_large'"
ratio "1 x 24 MP, glintmend-cli / (djpeg | cjpeg), both on one core" "<= 0.82"

# Two workers on two cores against one.
if [ "$(nproc)" -ge 2 ]; then
  hyperfine --warmup 1 --runs "$RUNS" --prepare "rm -f $PHOTOS/p*_*.jpg" --export-json "$json" \
    -n "glintmend-cli --jobs 1" "taskset -c 0,1 $CLI --jobs 1 T=1 Q=90 $PHOTOS/p??.jpg > /dev/null" \
    -n "glintmend-cli --jobs 2" "taskset -c 0,1 $CLI --jobs 2 T=1 Q=90 $PHOTOS/p??.jpg > /dev/null"
  awk -F'[:,]' '/"median"/ { m[n++] = $2 } END {
    printf "--jobs 2 against --jobs 1: %.2f x faster (target >= 1.8 on an idle machine)\n", m[0] / m[1] }' "$json"
fi

# Peak memory against one decoded image (24 bits per pixel).
for jobs in 1 2; do
  rm -f "$PHOTOS"/p*_*.jpg
  rss=$(/usr/bin/time -f '%M' "$CLI" --jobs "$jobs" T=1 Q=90 "$PHOTOS"/p??.jpg 2>&1 >/dev/null | tail -n 1)
  awk -v rss="$rss" -v jobs="$jobs" -v bytes=$((WIDTH * HEIGHT * 3)) 'BEGIN {
    printf "glintmend-cli --jobs %d peak memory: %.1f MB = %.2f x one decoded image of %.1f MB (target <= %d)\n",
      jobs, rss * 1024 / 1e6, rss * 1024 / bytes, bytes / 1e6, jobs + 1 }'
done
