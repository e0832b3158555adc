#!/usr/bin/env bash
# The lossless JPEG repair beside libjpeg-turbo's tools, one 24-megapixel
# photo-like file made in every kind the repair meets:
#   baseline with standard tables (cjpeg), baseline with optimised tables
#   (jpegtran -optimize), progressive (jpegtran -progressive), each also with
#   a restart marker every MCU row (jpegtran -restart 1); optimised tables
#   that lack a symbol the repair needs (optimised-lacking);
# the spot at the centre and at the bottom-right corner. Every command is
# pinned to one core (taskset -c 1) and timed from outside, round by round,
# the order of the commands turning each round; the figure is the median
# over the rounds of each command's time over the pipe's of the same round
#   pipe   djpeg -dct float | cjpeg -dct float -quality 90 -baseline
#   1/8    djpeg -scale 1/8 > /dev/null (libjpeg-turbo's entropy decoding)
#   copy   jpegtran -copy all
#   cp     cp FILE OUT (the copy floor)
# and, last, ours over cp. Then 10,000 spots on a 12-megapixel photo,
# lossless against the pixel path (--spots, T=1). Then a batch of 20
# 12-megapixel photos, a spot at the centre of each, with --jobs 1 (one
# core) and --jobs 2 (both cores) beside the same commands over the batch.
#   RUNS=n       rounds (default 5)
#   BEFORE=CLI   another glintmend-cli to time beside this one (a column "before")
#   KINDS="..."  a subset of the kinds (default all seven)
#   SPOTS=0      leaves out the 10,000 spots
#   BATCH=0      leaves out the batch
set -euo pipefail
cd "$(dirname "$0")/.."

CLI=build/bench/src/cli/glintmend-cli
[ -x "$CLI" ] || { echo "lossless.sh: build the bench preset first ($CLI)" >&2; exit 1; }
RUNS=${RUNS:-5}
BEFORE=${BEFORE:-}
KINDS=${KINDS:-"baseline optimised progressive baseline-rst optimised-rst progressive-rst optimised-lacking"}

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
      optimised-lacking)
        # The same photo with a ring of saturated yellow around each spot's
        # square: the repair spreads it over the square, whose chroma blocks
        # then need AC values larger than any the muted photo has, which its
        # optimised chroma AC table lacks. Its codes reach 16 bits and leave
        # no room: rare codes are made a bit longer, read through the scan.
        local ppm=$SETS/lacking.ppm x y row column
        build/bench/MakePhoto 6000 4000 99 > "$ppm"  # p1.jpg's scene (SEED_OFFSET 98)
        for x_y in "3000 2000" "5995 3995"; do
          read -r x y <<< "$x_y"
          for ((row = y - 5; row <= y + 5 && row < 4000; row++)); do
            for ((column = x - 5; column <= x + 5 && column < 6000; column++)); do
              ((row == y - 5 || row == y + 5 || column == x - 5 || column == x + 5)) || continue
              printf '\377\377\000' | dd of="$ppm" bs=1 seek=$((17 + (row * 6000 + column) * 3)) conv=notrunc status=none
            done
          done
        done
        cjpeg -quality 92 "$ppm" | jpegtran -copy all -optimize > "$out"
        rm -f "$ppm"
        ;;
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
if [ "${SPOTS:-1}" != 0 ]; then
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
fi

# 20 photos of 12 megapixels, a spot at the centre of each: the tools run
# once per file, one after the other; --jobs 2 runs on both cores.
[ "${BATCH:-1}" = 0 ] && exit 0
(WIDTH=4000 HEIGHT=3000 COUNT=20 PHOTOS=$SETS/batch12mp SEED_OFFSET=200 && make_photos)
batch=$OUT/batch
mkdir -p "$batch"
for f in "$SETS"/batch12mp/p*.jpg; do ln -f "$f" "$batch/$(basename "$f")"; done
each() { echo "for f in $batch/p??.jpg; do $1; done"; }
spot="X=2000 Y=1500 W=9 --lossless"
args=("pipe=$(each "djpeg -dct float \$f | cjpeg -dct float -quality 90 -baseline > $OUT/pipe.jpg")"
  "1/8=$(each "djpeg -scale 1/8 \$f > /dev/null")"
  "copy=$(each "jpegtran -copy all \$f > $OUT/copy.jpg")"
  "cp=$(each "cp \$f $OUT/cp.jpg")"
  "ours=$CLI --jobs 1 $spot $batch/p??.jpg && rm $batch/p??_.jpg"
  "jobs2=taskset -c 0,1 $CLI --jobs 2 $spot $batch/p??.jpg && rm $batch/p??_.jpg")
[ -n "$BEFORE" ] && args+=("before=$BEFORE --jobs 1 $spot $batch/p??.jpg && rm $batch/p??_.jpg")
compare "batch of 20, 4000x3000, centre" "${args[@]}"
