/*
 * Builds the program's error objects: each constructor or named factory picks a message id and
 * turns its values into text arguments, and the base Exception formats what() from that id's
 * template when it is constructed, keeping the id and arguments for a shell to translate. System
 * error codes become text through SystemErrorText, so the file and system errors carry both the
 * path or code and the system's reason.
 */
#include "core/base/Errors.h"

#include <cstring>
#include <utility>

namespace glintmend {

// The base class is initialised first, so FormatMessage reads `arguments` while it is still
// intact; only afterwards does the arguments_ initialiser move it into the shared vector. Moving
// it earlier would format an empty list.
Exception::Exception(TMessageId id, std::vector<std::string> arguments)
    : std::runtime_error(FormatMessage(MessageTemplate(id), arguments)),
      id_(id),
      arguments_(std::make_shared<const std::vector<std::string>>(std::move(arguments))) {}

const std::vector<std::string>& Exception::Arguments() const noexcept {
  // An error built from plain text has no argument vector; this function-local empty vector keeps
  // the returned reference valid in that case.
  static const std::vector<std::string> none;
  return arguments_ ? *arguments_ : none;
}

std::string SystemErrorText(int errorCode) {
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* text = strerror_r(errorCode, buffer, sizeof buffer);
  // Whichever of the buffer or a static string `text` points to, it is copied into the returned
  // std::string before the buffer goes out of scope.
  return text;
}

EInvalidGraphic EInvalidGraphic::UnknownExtension(const std::string& extension) {
  return EInvalidGraphic(TMessageId::UnknownExtension, {extension});
}

EInvalidGraphic EInvalidGraphic::InvalidBitmap() {
  return EInvalidGraphic(TMessageId::InvalidBitmap, {});
}

// For example, a path and errno 13 give the arguments {path, the system's text for 13}, which fill
// %1 and %2 of the FileOpen template.
EFOpenError::EFOpenError(const std::string& path, int errorCode)
    : Exception(TMessageId::FileOpen, {path, SystemErrorText(errorCode)}) {}

EFCreateError::EFCreateError(const std::string& path, int errorCode)
    : Exception(TMessageId::FileCreate, {path, SystemErrorText(errorCode)}) {}

EReadError::EReadError() : Exception(TMessageId::StreamRead, {}) {}

EWriteError::EWriteError() : Exception(TMessageId::StreamWrite, {}) {}

// The path and code are kept outside the message: what() is the same StreamWrite text, with no
// arguments, that the default constructor gives.
EWriteError::EWriteError(std::string path, int errorCode)
    : Exception(TMessageId::StreamWrite, {}), path_(std::move(path)), errorCode_(errorCode) {}

// Only the numeric code enters the message, as %1; the library's text is stored apart and is never
// formatted into what().
EJPEG::EJPEG(int messageCode, std::string libraryMessage)
    : Exception(TMessageId::Jpeg, {std::to_string(messageCode)}),
      code_(messageCode),
      libraryMessage_(std::move(libraryMessage)) {}

ELosslessRefusal ELosslessRefusal::NotJpeg() { return ELosslessRefusal(TMessageId::LosslessNotJpeg, {}); }

ELosslessRefusal ELosslessRefusal::CutShort() { return ELosslessRefusal(TMessageId::LosslessCutShort, {}); }

ELosslessRefusal ELosslessRefusal::Damaged() { return ELosslessRefusal(TMessageId::LosslessDamaged, {}); }

ELosslessRefusal ELosslessRefusal::MissingScans() {
  return ELosslessRefusal(TMessageId::LosslessMissingScans, {});
}

ELosslessRefusal ELosslessRefusal::FourComponents() {
  return ELosslessRefusal(TMessageId::LosslessFourComponents, {});
}

// Components(3) carries the argument "3" for %1.
ELosslessRefusal ELosslessRefusal::Components(int count) {
  return ELosslessRefusal(TMessageId::LosslessComponents, {std::to_string(count)});
}

ELosslessRefusal ELosslessRefusal::Sampling() { return ELosslessRefusal(TMessageId::LosslessSampling, {}); }

EConvertError::EConvertError(const std::string& sourceClass, const std::string& targetClass)
    : Exception(TMessageId::Convert, {sourceClass, targetClass}) {}

// The code is used twice: as decimal text in %1 and through its system description in %2. code_
// keeps the number itself for callers.
EOSError::EOSError(int errorCode)
    : Exception(TMessageId::System, {std::to_string(errorCode), SystemErrorText(errorCode)}),
      code_(errorCode) {}

}  // namespace glintmend
