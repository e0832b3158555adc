/*
 * Builds the message text of each program exception, which the Exception base then returns from
 * what(). Each constructor or named factory joins a fixed Japanese phrase with the details it is
 * given: a path, an extension, a count or a code. SystemErrorText supplies the system's wording of
 * an errno value to the file-open, file-create and OS errors. EWriteError keeps its path and code
 * beside an unchanged message, and EJPEG keeps its code and the library's text.
 */
#include "core/Errors.h"

#include <cstring>
#include <utility>

namespace glintmend {

std::string SystemErrorText(int errorCode) {
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* text = strerror_r(errorCode, buffer, sizeof buffer);
  // Returning a std::string copies the text, whichever buffer strerror_r used, so no pointer into
  // the local buffer outlives the call.
  return text;
}

EInvalidGraphic EInvalidGraphic::UnknownExtension(const std::string& extension) {
  return EInvalidGraphic("拡張子 ." + extension + " の画像形式は処理できません");
}

EInvalidGraphic EInvalidGraphic::InvalidBitmap() {
  return EInvalidGraphic("ビットマップイメージが不正です");
}

EFOpenError::EFOpenError(const std::string& path, int errorCode)
    : Exception("ファイル " + path + " は開けません。 " + SystemErrorText(errorCode) + " ") {}

EFCreateError::EFCreateError(const std::string& path, int errorCode)
    : Exception("ファイル \"" + path + "\" を作成できません。" + SystemErrorText(errorCode)) {}

EReadError::EReadError() : Exception("ストリームからの読み込みエラー") {}

EWriteError::EWriteError() : Exception("ストリームへの書き込みエラー") {}

// The message is the same as the default constructor's; the path and code only reach callers
// through Path() and ErrorCode().
EWriteError::EWriteError(std::string path, int errorCode)
    : Exception("ストリームへの書き込みエラー"), path_(std::move(path)), errorCode_(errorCode) {}

// The message shows only the numeric code; the library's own wording is kept apart in
// libraryMessage_.
EJPEG::EJPEG(int messageCode, std::string libraryMessage)
    : Exception("JPEG エラー #" + std::to_string(messageCode)),
      code_(messageCode),
      libraryMessage_(std::move(libraryMessage)) {}

ELosslessRefusal ELosslessRefusal::NotJpeg() {
  return ELosslessRefusal("JPEG ファイルではありません");
}

ELosslessRefusal ELosslessRefusal::CutShort() {
  return ELosslessRefusal("JPEG ファイルが途中で切れています");
}

ELosslessRefusal ELosslessRefusal::Damaged() {
  return ELosslessRefusal("JPEG データが壊れています");
}

ELosslessRefusal ELosslessRefusal::MissingScans() {
  return ELosslessRefusal("JPEG のスキャンが足りません");
}

ELosslessRefusal ELosslessRefusal::FourComponents() {
  return ELosslessRefusal("CMYK/YCCK の JPEG は無劣化で修正できません");
}

ELosslessRefusal ELosslessRefusal::Components(int count) {
  return ELosslessRefusal("成分が " + std::to_string(count) + " 個の JPEG は無劣化で修正できません");
}

ELosslessRefusal ELosslessRefusal::Sampling() {
  return ELosslessRefusal("サンプリング比が整数でない JPEG は無劣化で修正できません");
}

EConvertError::EConvertError(const std::string& sourceClass, const std::string& targetClass)
    : Exception(sourceClass + " を " + targetClass + " に代入することはできません") {}

// The code comes first and the system's wording follows after a CR LF; code 2 gives
// "システムエラー。コード：2." then a line break and that text.
EOSError::EOSError(int errorCode)
    : Exception("システムエラー。コード：" + std::to_string(errorCode) + ".\r\n" +
                SystemErrorText(errorCode)),
      code_(errorCode) {}

}  // namespace glintmend
