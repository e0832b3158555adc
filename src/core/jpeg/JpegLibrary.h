#pragma once
// Small owners of libjpeg's compress and decompress objects, and the one way
// we call into libjpeg: through CatchJpegError, which turns libjpeg's
// error_exit into a message code and text without unwinding C++ frames.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include <jpeglib.h>

namespace glintmend {

// libjpeg's error manager with the jump back into CatchJpegError.
struct TJpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  int code = 0;                      // of the error that ended the last step
  char message[JMSG_LENGTH_MAX] = {};  // libjpeg's text for it
};

// Sets up an error manager whose error_exit jumps back into CatchJpegError
// and whose warnings (damaged data, data ending early) are ignored.
jpeg_error_mgr* InitJpegErrors(TJpegErrorManager& errors);

// Runs one step of libjpeg calls. Returns 0, or the message code when
// libjpeg reported an error. The step must hold nothing with a destructor:
// libjpeg leaves it by longjmp.
template <typename Step>
int CatchJpegError(TJpegErrorManager& errors, Step&& step) {
  errors.code = 0;
  if (setjmp(errors.jump)) return errors.code;
  step();
  return 0;
}

// EJPEG for the error that ended the last step, with libjpeg's text.
[[noreturn]] void ThrowJpegError(const TJpegErrorManager& errors);
// EJPEG for a message code of libjpeg's that takes no parameters, raised
// by our own code (out of memory, too little data).
[[noreturn]] void ThrowOwnJpegError(int code);

// Owns a jpeg_decompress_struct or jpeg_compress_struct; EJPEG when it
// cannot be created.
template <class TCodecStruct>
class TJpegCodec {
 public:
  TJpegCodec();
  TJpegCodec(const TJpegCodec&) = delete;
  TJpegCodec& operator=(const TJpegCodec&) = delete;
  ~TJpegCodec();

  // Runs a step on this object: Try gives libjpeg's message code (0 when
  // all went well), Run throws it as EJPEG.
  template <typename Step>
  int Try(Step&& step) { return CatchJpegError(errors_, step); }
  template <typename Step>
  void Run(Step&& step) {
    if (Try(step)) ThrowError();
  }
  // EJPEG for the error a Try returned.
  [[noreturn]] void ThrowError() const { ThrowJpegError(errors_); }

  TCodecStruct cinfo{};

 private:
  TJpegErrorManager errors_;
};

using TJpegDecompressor = TJpegCodec<jpeg_decompress_struct>;
using TJpegCompressor = TJpegCodec<jpeg_compress_struct>;

// Points `d` at `file`, which must outlive it, and reads the header (the
// tables up to the first scan). EJPEG when it does not read.
inline void ReadJpegHeaderFrom(TJpegDecompressor& d, std::span<const std::uint8_t> file) {
  j_decompress_ptr cinfo = &d.cinfo;
  const std::uint8_t* bytes = file.data();
  const unsigned long size = static_cast<unsigned long>(file.size());
  d.Run([cinfo, bytes, size] {
    jpeg_mem_src(cinfo, bytes, size);
    jpeg_read_header(cinfo, TRUE);
  });
}

extern template class TJpegCodec<jpeg_decompress_struct>;
extern template class TJpegCodec<jpeg_compress_struct>;

}  // namespace glintmend
