# Sourced by the bench scripts: makes the COUNT photo-like JPEGs of
# WIDTH x HEIGHT in PHOTOS (p01.jpg, ...) with MakePhoto and cjpeg -quality 92,
# once; they are kept between runs and made again when MakePhoto changes.
# SEED_OFFSET (default 0) gives another set of scenes.
make_photos() {
  local generator=build/bench/MakePhoto
  if [ ! -x "$generator" ] || [ bench/tools/MakePhoto.cpp -nt "$generator" ]; then
    mkdir -p build/bench
    c++ -O2 -o "$generator" bench/tools/MakePhoto.cpp
    rm -rf "$PHOTOS"
  fi
  mkdir -p "$PHOTOS"
  local i photo
  for i in $(seq -w 1 "$COUNT"); do
    photo="$PHOTOS/p$i.jpg"
    [ -s "$photo" ] && continue
    "$generator" "$WIDTH" "$HEIGHT" "$((10#$i + ${SEED_OFFSET:-0}))" | cjpeg -quality 92 > "$photo.part"
    mv "$photo.part" "$photo"
  done
}
