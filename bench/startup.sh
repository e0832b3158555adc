#!/usr/bin/env bash
# Start-up of the window (process start to the window mapped) and shutdown
# (close request to process end, settings file written), whole process on a
# virtual X server, beside the same figures of an empty Qt window measured in
# the same run: the floor that Qt itself sets.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-10}

scripts/setup.sh xvfb xauth libxcb1-dev
cmake --preset default >/dev/null
cmake --build --preset default --target glintmend >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy of the program keeps its settings file in the scratch folder.
cp build/default/src/ui/glintmend "$work/glintmend"
cc -O2 -o "$work/WindowTiming" bench/startup/WindowTiming.c $(pkg-config --cflags --libs xcb)
g++ -O2 -std=c++20 -fPIC -o "$work/EmptyWindow" bench/startup/EmptyWindow.cc $(pkg-config --cflags --libs Qt6Widgets)

xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" bash -c '
  set -euo pipefail
  cd "$1"
  export XDG_RUNTIME_DIR="$1"
  ./WindowTiming ./EmptyWindow >/dev/null; ./WindowTiming ./glintmend >/dev/null  # warm-up
  for _ in $(seq "$2"); do
    echo "reference $(./WindowTiming ./EmptyWindow)"
    echo "glintmend $(./WindowTiming ./glintmend)"
  done
' _ "$work" "$RUNS" >"$work/times" 2>/dev/null

summary() {  # name column: median and mean in ms
  awk -v name="$1" -v col="$2" '$1 == name { print $col }' "$work/times" | sort -n |
    awk '{ v[n++] = $1; s += $1 }
      END { m = n % 2 ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2; printf "%.1f %.1f", m, s / n }'
}
printf "%-22s %12s %12s %12s\n" "($RUNS runs, ms)" "glintmend" "empty window" "ratio"
for what in "start-up:2" "shutdown:3"; do
  read -r gm gmean <<<"$(summary glintmend "${what#*:}")"
  read -r rm rmean <<<"$(summary reference "${what#*:}")"
  printf "%-22s %12s %12s %12s\n" "${what%:*} median" "$gm" "$rm" "$(awk -v a="$gm" -v b="$rm" 'BEGIN { printf "%.2f", a / b }')"
  printf "%-22s %12s %12s %12s\n" "${what%:*} mean" "$gmean" "$rmean" "$(awk -v a="$gmean" -v b="$rmean" 'BEGIN { printf "%.2f", a / b }')"
done
