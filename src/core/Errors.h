#pragma once
#include <stdexcept>
#include <string>

namespace glintmend {

// Every error the program shows derives from this; what() is the exact
// message text (UTF-8).
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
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

class EJPEG : public Exception {
 public:
  explicit EJPEG(int messageCode);
  int Code() const noexcept { return code_; }

 private:
  int code_;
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
