// Any bytes as a JPEG file: load, decode, copy again, and encode what was
// decoded. Errors must be ours (EJPEG, EOSError); anything else, a crash, a
// leak or undefined behaviour is a finding.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "core/Errors.h"
#include "core/jpeg/JpegImage.h"

using namespace glintmend;

namespace {

// The system's libjpeg is not instrumented, so the fuzzer cannot see which
// of its paths an input took. Each outcome (libjpeg's message code, the kind
// of raster) gets a function of its own, so that a new outcome is new
// coverage and the input is kept.
template <int N>
__attribute__((noinline)) void Outcome() {
  static volatile int seen = 0;
  seen = seen + N;
}

template <std::size_t... N>
constexpr std::array<void (*)(), sizeof...(N)> OutcomeTable(std::index_sequence<N...>) {
  return {&Outcome<int(N)>...};
}

void Note(int outcome) {
  static constexpr auto table = OutcomeTable(std::make_index_sequence<512>());
  table[std::size_t(outcome) % table.size()]();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TJPEGImage picture;
  try {
    picture.LoadFromMemory(std::vector<std::uint8_t>(data, data + size));
  } catch (const EJPEG& e) {
    Note(e.Code());
    return 0;
  }
  // Headers may claim up to 65500 x 65500 pixels; such a picture is legal
  // and merely slow, so the run spends its time on pictures it can afford.
  if (long(picture.Width()) * picture.Height() > (1L << 22)) return 0;

  TBitmap raster;
  try {
    picture.AssignTo(raster);
    Note(256 + raster.BitsPerPixel() + (picture.ProgressiveEncoding() ? 64 : 0));
  } catch (const EJPEG& e) {
    Note(128 + e.Code());
  } catch (const EOSError&) {
  }
  // An error is reported once; later copies give the kept raster.
  picture.AssignTo(raster);
  if (picture.Width() != raster.Width() || picture.Height() != raster.Height()) std::abort();

  if (long(raster.Width()) * raster.Height() <= (1L << 16)) {
    TJPEGImage output;
    output.Assign(raster);
    output.CompressionQuality = std::uint8_t(size % 100 + 1);
    output.Compress();
    if (raster.Empty() != output.Data().empty()) std::abort();
  }
  return 0;
}
