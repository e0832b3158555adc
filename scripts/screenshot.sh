#!/usr/bin/env bash
# Makes docs/screenshot.png and docs/screenshot-en.png: the main window on a
# virtual X server at 96 dpi, with a made-up photo opened through the open
# dialog and converted for viewing, so that both views and both magnifiers
# show something. The first speaks the specified (Japanese) texts at 100 %;
# the second speaks English and fits the photo into the views (Ctrl+9).
# Then docs/screenshot-spots.png and docs/screenshot-spots-en.png: five
# made-up photos with the same two hot pixels listed from the command line,
# the spots found with Ctrl+F.
# Needs xvfb, xauth, imagemagick, x11-utils and xdotool (`make screenshot`
# installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
binary=build/default/src/ui/glintmend
[ -x "$binary" ] || { echo "screenshot: build the window first (make build)" >&2; exit 1; }
mkdir -p docs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy of the program keeps its settings file in the scratch folder, so
# the window opens with the designed size.
cp "$binary" "$work/glintmend"
# A soft, photo-like picture with one hot pixel at (200, 150).
convert -size 600x400 -seed 11 plasma:"#6a8caf"-"#3d6b3a" -blur 0x3 \
  -fill white -draw "rectangle 199,149 200,150" -type TrueColor "BMP3:$work/photo.bmp"

# shoot OUT KEYS ENV...: the window in the environment ENV (VAR=value ...),
# KEYS (xdotool key names, or "") pressed after the conversion, saved as OUT.
shoot() {
  local out=$1 keys=$2
  shift 2
  rm -f "$work/glintmend.ini"
  # The tools read window titles in a UTF-8 locale that surely exists; only
  # the window gets the language asked for.
  LC_ALL=C.UTF-8 xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" bash -c '
    set -euo pipefail
    work=$1 out=$2 keys=$3
    shift 3
    window() {  # the id of the top-level window titled $1, empty when none
      xwininfo -root -tree | awk -v t="\"$1\": (\"glintmend\"" "index(\$0, t) { print \$1; exit }"
    }
    waitfor() {  # until [ -n "$(window "$1")" ] is $2
      for _ in $(seq 100); do
        if [ -n "$(window "$1")" ]; then [ "$2" = shown ] && return 0; else [ "$2" = gone ] && return 0; fi
        sleep 0.1
      done
      echo "screenshot: \"$1\" never $2" >&2
      return 1
    }
    env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG "$@" "$work/glintmend" X=200 Y=150 W=8 & pid=$!
    trap "kill $pid 2>/dev/null || true" EXIT
    waitfor Glintmend shown
    id=$(window Glintmend)
    sleep 0.5
    xdotool mousemove 44 22 click 1            # 開く (open)
    waitfor "Open — Glintmend" shown
    sleep 0.5
    dialog=$(window "Open — Glintmend")
    xdotool mousemove --window "$dialog" 40 40
    xdotool type --delay 10 "$work/photo.bmp"
    xdotool key Return
    waitfor "Open — Glintmend" gone
    xdotool mousemove 628 22 click 1           # 変換（保存無） (convert only)
    xdotool mousemove 600 400                  # out of the way
    [ -z "$keys" ] || xdotool key --window "$id" $keys
    sleep 1
    import -window "$id" "$out"
  ' _ "$work" "$out" "$keys" "$@"
  echo "screenshot: $out"
}

shoot "$PWD/docs/screenshot.png" "" LC_ALL=C.UTF-8
shoot "$PWD/docs/screenshot-en.png" "ctrl+9" LANGUAGE=en LANG=en_US.UTF-8

# Five scenes, each with the hot pixels at (200, 150) and (420, 260).
for seed in 1 2 3 4 5; do
  convert -size 600x400 -seed "$seed" plasma:"#6a8caf"-"#3d6b3a" -blur 0x3 \
    -fill white -draw "rectangle 199,149 200,150" -draw "point 420,260" -type TrueColor "BMP3:$work/scene$seed.bmp"
done

# shoot_spots OUT ENV...: the five photos listed, Ctrl+F pressed, the window
# in the environment ENV saved as OUT.
shoot_spots() {
  local out=$1
  shift
  rm -f "$work/glintmend.ini"
  LC_ALL=C.UTF-8 xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" bash -c '
    set -euo pipefail
    work=$1 out=$2
    shift 2
    env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG "$@" "$work/glintmend" X=200 Y=150 W=5 "$work"/scene?.bmp & pid=$!
    trap "kill $pid 2>/dev/null || true" EXIT
    for _ in $(seq 100); do
      id=$(xwininfo -root -tree | awk -v t="\"Glintmend\": (\"glintmend\"" "index(\$0, t) { print \$1; exit }")
      [ -n "$id" ] && break
      sleep 0.1
    done
    sleep 1
    xdotool mousemove 100 328 click 1          # the first photo, which the window shows
    sleep 0.5
    xdotool key --window "$id" ctrl+f
    xdotool mousemove 600 400                  # out of the way
    sleep 3
    import -window "$id" "$out"
  ' _ "$work" "$out" "$@"
  echo "screenshot: $out"
}

shoot_spots "$PWD/docs/screenshot-spots.png" LC_ALL=C.UTF-8
shoot_spots "$PWD/docs/screenshot-spots-en.png" LANGUAGE=en LANG=en_US.UTF-8
