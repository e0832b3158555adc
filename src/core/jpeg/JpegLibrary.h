#pragma once
// Small owners of libjpeg's compress and decompress objects, and the one way
// we call into libjpeg: through CatchJpegError, which turns libjpeg's
// error_exit into a message code without unwinding C++ frames.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace glintmend {

// libjpeg's error manager with the jump back into CatchJpegError.
struct TJpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  int code = 0;  // message code of the error that ended the last step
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

// Owns a jpeg_decompress_struct; EJPEG when it cannot be created.
class TJpegDecompressor {
 public:
  TJpegDecompressor();
  TJpegDecompressor(const TJpegDecompressor&) = delete;
  TJpegDecompressor& operator=(const TJpegDecompressor&) = delete;
  ~TJpegDecompressor();

  // Runs a step on this object: Try gives libjpeg's message code (0 when
  // all went well), Run throws it as EJPEG.
  template <typename Step>
  int Try(Step&& step) { return CatchJpegError(errors_, step); }
  template <typename Step>
  void Run(Step&& step);

  jpeg_decompress_struct cinfo{};

 private:
  TJpegErrorManager errors_;
};

// Owns a jpeg_compress_struct; EJPEG when it cannot be created.
class TJpegCompressor {
 public:
  TJpegCompressor();
  TJpegCompressor(const TJpegCompressor&) = delete;
  TJpegCompressor& operator=(const TJpegCompressor&) = delete;
  ~TJpegCompressor();

  template <typename Step>
  int Try(Step&& step) { return CatchJpegError(errors_, step); }
  template <typename Step>
  void Run(Step&& step);

  jpeg_compress_struct cinfo{};

 private:
  TJpegErrorManager errors_;
};

[[noreturn]] void ThrowJpegError(int code);

template <typename Step>
void TJpegDecompressor::Run(Step&& step) {
  if (int code = Try(step)) ThrowJpegError(code);
}

template <typename Step>
void TJpegCompressor::Run(Step&& step) {
  if (int code = Try(step)) ThrowJpegError(code);
}

}  // namespace glintmend
