/*
 * Turns libjpeg's fatal errors into C++ exceptions. InitJpegErrors installs handlers that store
 * the message code and text in a TJpegErrorManager and longjmp back into CatchJpegError, and
 * ThrowJpegError turns that record into EJPEG. TJpegCodec creates and destroys the libjpeg object
 * around its own error manager.
 */
#include "core/jpeg/JpegLibrary.h"

#include <type_traits>

#include "core/base/Errors.h"

namespace glintmend {

namespace {

// error_mgr is the first member of TJpegErrorManager.
TJpegErrorManager& Manager(j_common_ptr cinfo) {
  return *reinterpret_cast<TJpegErrorManager*>(cinfo->err);
}

// libjpeg's error_exit must not return. This records the code and the formatted text before
// jumping to the setjmp in CatchJpegError, which then returns that code.
void ErrorExit(j_common_ptr cinfo) {
  TJpegErrorManager& errors = Manager(cinfo);
  errors.code = cinfo->err->msg_code;
  cinfo->err->format_message(cinfo, errors.message);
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

void ThrowJpegError(const TJpegErrorManager& errors) { throw EJPEG(errors.code, errors.message); }

void ThrowOwnJpegError(int code) {
  TJpegErrorManager errors;
  jpeg_std_error(&errors.pub);
  jpeg_common_struct common{};
  common.err = &errors.pub;
  errors.code = errors.pub.msg_code = code;
  errors.pub.format_message(&common, errors.message);
  ThrowJpegError(errors);
}

template <class TCodecStruct>
TJpegCodec<TCodecStruct>::TJpegCodec() {
  cinfo.err = InitJpegErrors(errors_);
  const int code = CatchJpegError(errors_, [this] {
    if constexpr (std::is_same_v<TCodecStruct, jpeg_compress_struct>)
      jpeg_create_compress(&cinfo);
    else
      jpeg_create_decompress(&cinfo);
  });
  // The destructor does not run when the constructor throws, so the half-created object is
  // destroyed here before EJPEG is raised.
  if (code) {
    jpeg_destroy(reinterpret_cast<j_common_ptr>(&cinfo));
    ThrowError();
  }
}

template <class TCodecStruct>
TJpegCodec<TCodecStruct>::~TJpegCodec() {
  jpeg_destroy(reinterpret_cast<j_common_ptr>(&cinfo));
}

template class TJpegCodec<jpeg_decompress_struct>;
template class TJpegCodec<jpeg_compress_struct>;

}  // namespace glintmend
