#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/Messages.h"

namespace glintmend {

// Every error the program shows derives from this; what() is the exact
// message text (UTF-8). An error made from a message id also keeps the id
// and the arguments, so that a shell can say the same in another language.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  Exception(TMessageId id, std::vector<std::string> arguments);

  TMessageId Id() const noexcept { return id_; }
  const std::vector<std::string>& Arguments() const noexcept;

 private:
  TMessageId id_ = TMessageId::None;
  // Shared, so that copying the error (as throwing does) cannot fail.
  std::shared_ptr<const std::vector<std::string>> arguments_;
};

class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
  static EInvalidGraphic UnknownExtension(const std::string& extension);
  static EInvalidGraphic InvalidBitmap();
};

// A file that exists but cannot be opened for reading.
class EFOpenError : public Exception {
 public:
  EFOpenError(const std::string& path, int errorCode);
};

// A file that cannot be created for writing.
class EFCreateError : public Exception {
 public:
  EFCreateError(const std::string& path, int errorCode);
};

class EReadError : public Exception {
 public:
  EReadError();
};

// The message is always "ストリームへの書き込みエラー"; where the writer knows
// them, the file and the system's reason ride along for callers that show
// them beside it (the command line).
class EWriteError : public Exception {
 public:
  EWriteError();
  EWriteError(std::string path, int errorCode);
  const std::string& Path() const noexcept { return path_; }  // empty when unknown
  int ErrorCode() const noexcept { return errorCode_; }       // 0 when unknown

 private:
  std::string path_;
  int errorCode_ = 0;
};

// what() is the message the user sees, with libjpeg's code only; the
// library's own text for it is kept beside, for a reader that wants the
// cause (the command line).
class EJPEG : public Exception {
 public:
  explicit EJPEG(int messageCode, std::string libraryMessage = {});
  int Code() const noexcept { return code_; }
  const std::string& LibraryMessage() const noexcept { return libraryMessage_; }

 private:
  int code_;
  std::string libraryMessage_;
};

// A JPEG file the lossless repair does not rewrite, with the reason.
class ELosslessRefusal : public Exception {
 public:
  using Exception::Exception;
  static ELosslessRefusal NotJpeg();
  static ELosslessRefusal CutShort();
  static ELosslessRefusal Damaged();
  static ELosslessRefusal MissingScans();
  static ELosslessRefusal FourComponents();
  static ELosslessRefusal Components(int count);
  static ELosslessRefusal Sampling();
};

class EConvertError : public Exception {
 public:
  EConvertError(const std::string& sourceClass, const std::string& targetClass);
};

class EOSError : public Exception {
 public:
  explicit EOSError(int errorCode);
  int Code() const noexcept { return code_; }

 private:
  int code_;
};

// The system's text for an errno value.
std::string SystemErrorText(int errorCode);

}  // namespace glintmend
