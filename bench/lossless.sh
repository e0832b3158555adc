#!/usr/bin/env bash
# The lossless JPEG repair beside libjpeg-turbo's tools, one 24-megapixel
# photo-like file made in every kind the repair meets:
#   baseline with standard tables (cjpeg), baseline with optimised tables
#   (jpegtran -optimize), progressive (jpegtran -progressive), each also with
#   a restart marker every MCU row (jpegtran -restart 1);
# the spot at the centre and at the bottom-right corner. Every command is
# pinned to one core (taskset -c 1) and timed from outside, round by round,
# the order of the commands turning each round; the figure is the median
# over the rounds of each command's time over the pipe's of the same round
#   pipe   djpeg -dct float | cjpeg -dct float -quality 90 -baseline
#   1/8    djpeg -scale 1/8 > /dev/null (libjpeg-turbo's entropy decoding)
#   copy   jpegtran -copy all
#   cp     cp FILE OUT (the copy floor)
# and, last, ours over cp. Then 10,000 spots on a 12-megapixel photo,
# lossless against the pixel path (--spots, T=1).
#   RUNS=n       rounds (default 5)
#   BEFORE=CLI   another glintmend-cli to time beside this one (a column "before")
#   KINDS="..."  a subset of the kinds (default all six)
#   SPOTS=0      leaves out the 10,000 spots
set -euo pipefail
cd "$(dirname "$0")/.."

CLI=build/bench/src/cli/glintmend-cli
[ -x "$CLI" ] || { echo "lossless.sh: build the bench preset first ($CLI)" >&2; exit 1; }
RUNS=${RUNS:-5}
BEFORE=${BEFORE:-}
KINDS=${KINDS:-"baseline optimised progressive baseline-rst optimised-rst progressive-rst"}

LARGE=build/bench/large-photo
SETS=build/bench/lossless-sets
source bench/tools/photos.sh
if [ bench/tools/MakePhoto.cpp -nt build/bench/MakePhoto ]; then rm -rf "$LARGE" "$SETS"; fi
(WIDTH=6000 HEIGHT=4000 COUNT=1 PHOTOS=$LARGE SEED_OFFSET=98 && make_photos)
(WIDTH=4000 HEIGHT=3000 COUNT=1 PHOTOS=$SETS/12mp SEED_OFFSET=0 && make_photos)
mkdir -p "$SETS"
make_kind() {  # KIND -> its file, made once
  local out=$SETS/$1.jpg
  if [ ! -s "$out" ]; then
    # jpegtran writes baseline unless told otherwise: each kind says all it is.
    case $1 in
      baseline) cp "$LARGE/p1.jpg" "$out" ;;
      optimised) jpegtran -copy all -optimize "$LARGE/p1.jpg" > "$out" ;;
      progressive) jpegtran -copy all -progressive "$LARGE/p1.jpg" > "$out" ;;
      baseline-rst) jpegtran -copy all -restart 1 "$LARGE/p1.jpg" > "$out" ;;
      optimised-rst) jpegtran -copy all -optimize -restart 1 "$LARGE/p1.jpg" > "$out" ;;
      progressive-rst) jpegtran -copy all -progressive -restart 1 "$LARGE/p1.jpg" > "$out" ;;
    esac
  fi
  echo "$out"
}

OUT=$(mktemp -d build/bench/lossless-run.XXXXXX)
trap 'rm -rf "$OUT"' EXIT
echo "machine: $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg); $RUNS rounds, medians of ratios"

# Seconds of wall time of one command, pinned to core 1.
timed() {
  local start end
  start=$(date +%s%N)
  taskset -c 1 sh -c "$1" > /dev/null 2>&1 || { echo "lossless.sh: failed: $1" >&2; exit 1; }
  end=$(date +%s%N)
  echo "scale=4; ($end - $start) / 1000000000" | bc
}

# Runs the named commands RUNS times, rotating their order round by round,
# and prints each one's median time and median ratio to the first ("pipe").
compare() {  # LABEL NAME=COMMAND...
  local label=$1
  shift
  local names=() commands=() n r i k
  for arg in "$@"; do
    names+=("${arg%%=*}")
    commands+=("${arg#*=}")
  done
  n=${#names[@]}
  local times
  times=$(mktemp)
  for ((r = 0; r < RUNS; r++)); do
    for ((k = 0; k < n; k++)); do
      i=$(((k + r) % n))
      echo "$r ${names[$i]} $(timed "${commands[$i]}")" >> "$times"
    done
  done
  awk -v label="$label" -v order="${names[*]}" '
    function median(a, m,   i, j, t) {
      for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
    }
    { t[$1, $2] = $3; if ($1 + 1 > rounds) rounds = $1 + 1 }
    END {
      n = split(order, names, " ")
      line = sprintf("%-34s", label)
      for (k = 1; k <= n; k++) {
        split("", x); split("", s)
        for (r = 0; r < rounds; r++) { x[r + 1] = t[r, names[k]] / t[r, names[1]]; s[r + 1] = t[r, names[k]] }
        line = line sprintf("  %s %.3fs", names[k], median(s, rounds))
        if (k > 1) line = line sprintf(" (%.2f)", median(x, rounds))
      }
      for (k = 1; k <= n; k++) if (names[k] == "ours") o = k
      for (k = 1; k <= n; k++) if (names[k] == "cp") c = k
      if (o && c) {
        split("", x)
        for (r = 0; r < rounds; r++) x[r + 1] = t[r, names[o]] / t[r, names[c]]
        line = line sprintf("  ours/cp %.1f", median(x, rounds))
      }
      print line
    }' "$times"
  rm -f "$times"
}

echo "time (ratio to the pipe); 6000x4000, one core"
for kind in $KINDS; do
  file=$(make_kind "$kind")
  # The repair writes NAME_.jpg beside its source: a link of its own in $OUT.
  ln -f "$file" "$OUT/s.jpg"
  ln -f "$file" "$OUT/b.jpg"
  for place in "centre 3000 2000" "bottom-right 5995 3995"; do
    set -- $place
    spot="X=$2 Y=$3 W=9 --lossless"
    args=("pipe=djpeg -dct float $file | cjpeg -dct float -quality 90 -baseline > $OUT/pipe.jpg"
      "1/8=djpeg -scale 1/8 $file > /dev/null"
      "copy=jpegtran -copy all $file > $OUT/copy.jpg"
      "cp=cp $file $OUT/cp.jpg"
      "ours=$CLI $spot $OUT/s.jpg && rm $OUT/s_.jpg")
    [ -n "$BEFORE" ] && args+=("before=$BEFORE $spot $OUT/b.jpg && rm $OUT/b_.jpg")
    compare "$kind, $1" "${args[@]}"
  done
done

# 10,000 spots spread over a 12-megapixel photo: the lossless repair against
# the pixel path (decode, repair, encode at Q = 90).
[ "${SPOTS:-1}" = 0 ] && exit 0
spots=$OUT/spots.txt
awk 'BEGIN { srand(24); for (i = 0; i < 10000; i++) printf "X=%d Y=%d W=5\n", 1 + int(rand() * 3998), 1 + int(rand() * 2998) }' > "$spots"
photo=$SETS/12mp/p1.jpg
ln -f "$photo" "$OUT/p.jpg"
ln -f "$photo" "$OUT/l.jpg"
ln -f "$photo" "$OUT/b.jpg"
args=("pixels=$CLI --spots $spots T=1 $OUT/p.jpg && rm $OUT/p_.jpg"
  "ours=$CLI --spots $spots --lossless $OUT/l.jpg && rm $OUT/l_.jpg")
[ -n "$BEFORE" ] && args+=("before=$BEFORE --spots $spots --lossless $OUT/b.jpg && rm $OUT/b_.jpg")
compare "10,000 spots, 4000x3000 (to pixels)" "${args[@]}"
