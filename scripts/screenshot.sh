#!/usr/bin/env bash
# Makes docs/screenshot.png: the main window as it opens, on a virtual X
# server at 96 dpi. Needs xvfb, xauth, imagemagick and x11-utils
# (`make screenshot` installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
binary=build/default/src/ui/glintmend
[ -x "$binary" ] || { echo "screenshot: build the window first (make build)" >&2; exit 1; }
mkdir -p docs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy of the program keeps its settings file in the scratch folder, so
# the window opens with the designed size and values.
cp "$binary" "$work/glintmend"

xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" bash -c '
  set -euo pipefail
  "$1/glintmend" & pid=$!
  id=""
  for _ in $(seq 100); do
    id=$(xwininfo -root -tree | awk "/\"Glintmend\": \(\"glintmend\"/ {print \$1; exit}")
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { echo "screenshot: the window did not open" >&2; kill $pid; exit 1; }
  sleep 1  # let it paint
  import -window "$id" "$2"
  kill $pid
  wait $pid || true
' _ "$work" "$PWD/docs/screenshot.png"
echo "screenshot: docs/screenshot.png"
