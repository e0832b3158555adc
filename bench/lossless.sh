#!/usr/bin/env bash
# Lossless JPEG repair beside a full re-encode: 20 photo-like 12-megapixel
# baseline JPEGs repaired by one glintmend-cli --lossless run, and the same
# files put through libjpeg-turbo's tools file by file
# (djpeg -dct float | cjpeg -dct float -quality 90 -baseline), both pinned to
# one core, median of 5 runs. The spot at the centre of the photos, then
# near their bottom edge (the fast way reads the data up to the spot).
set -euo pipefail
cd "$(dirname "$0")/.."

CLI=build/bench/src/cli/glintmend-cli
[ -x "$CLI" ] || { echo "lossless.sh: build the bench preset first ($CLI)" >&2; exit 1; }
command -v hyperfine >/dev/null || scripts/setup.sh hyperfine

WIDTH=4000
HEIGHT=3000
COUNT=20
PHOTOS=build/bench/batch-photos
source bench/tools/photos.sh
make_photos
rm -f "$PHOTOS"/p*_*.jpg
echo "$COUNT photos of ${WIDTH}x$HEIGHT, $(du -sh "$PHOTOS" | cut -f1) in $PHOTOS"

json=$(mktemp)
trap 'rm -f "$json"; rm -f "$PHOTOS"/p*_*.jpg' EXIT
pipe="for f in $PHOTOS/p??.jpg; do djpeg -dct float \"\$f\" | cjpeg -dct float -quality 90 -baseline > \"\${f%.jpg}_.jpg\"; done"

for place in "centre 2000 1500" "bottom 2000 2990"; do
  set -- $place
  ours="$CLI X=$2 Y=$3 W=10 --lossless $PHOTOS/p??.jpg > /dev/null"
  hyperfine --warmup 1 --runs 5 --prepare "rm -f $PHOTOS/p*_*.jpg" --export-json "$json" \
    -n "glintmend-cli --lossless, spot at the $1" "taskset -c 1 sh -c '$ours'" \
    -n "djpeg | cjpeg" "taskset -c 1 sh -c '$pipe'"
  # Medians of wall time, and of user + system time (less disturbed by other
  # load on the machine); glintmend-cli first in the file.
  awk -v place="$1" -F'[:,]' '
    /"median"/ { median[n++] = $2 }
    /"user"/   { user[u++] = $2 }
    /"system"/ { sys[s++] = $2 }
    END {
      printf "spot at the %s: djpeg | cjpeg / glintmend-cli --lossless = %.1f x (target >= %d), CPU time %.1f x\n",
        place, median[1] / median[0], place == "centre" ? 5 : 3, (user[1] + sys[1]) / (user[0] + sys[0]) }' "$json"
done
