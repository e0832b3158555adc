#include "core/jpeg/JpegLibrary.h"

#include "core/Errors.h"

namespace glintmend {

namespace {

// error_mgr is the first member of TJpegErrorManager.
TJpegErrorManager& Manager(j_common_ptr cinfo) {
  return *reinterpret_cast<TJpegErrorManager*>(cinfo->err);
}

void ErrorExit(j_common_ptr cinfo) {
  TJpegErrorManager& errors = Manager(cinfo);
  errors.code = cinfo->err->msg_code;
  std::longjmp(errors.jump, 1);
}

void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* InitJpegErrors(TJpegErrorManager& errors) {
  jpeg_error_mgr* pub = jpeg_std_error(&errors.pub);
  pub->error_exit = ErrorExit;
  pub->emit_message = IgnoreMessage;
  pub->output_message = IgnoreOutput;
  return pub;
}

void ThrowJpegError(int code) { throw EJPEG(code); }

TJpegDecompressor::TJpegDecompressor() {
  cinfo.err = InitJpegErrors(errors_);
  if (int code = CatchJpegError(errors_, [this] { jpeg_create_decompress(&cinfo); })) {
    jpeg_destroy_decompress(&cinfo);
    ThrowJpegError(code);
  }
}

TJpegDecompressor::~TJpegDecompressor() { jpeg_destroy_decompress(&cinfo); }

TJpegCompressor::TJpegCompressor() {
  cinfo.err = InitJpegErrors(errors_);
  if (int code = CatchJpegError(errors_, [this] { jpeg_create_compress(&cinfo); })) {
    jpeg_destroy_compress(&cinfo);
    ThrowJpegError(code);
  }
}

TJpegCompressor::~TJpegCompressor() { jpeg_destroy_compress(&cinfo); }

}  // namespace glintmend
