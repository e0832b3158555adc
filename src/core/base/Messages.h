#pragma once
#include <string>
#include <string_view>
#include <vector>

// Marks a text that the shells translate under `context`, for Qt's lupdate
// (-tr-function-alias); the core itself knows nothing of Qt.
#define GLINTMEND_MESSAGE(context, text) text

namespace glintmend {

// The messages an error can carry, named apart from their language. Each
// has a text with %1, %2, ... where its arguments go; the shells look the
// text up in the user's language and fill in the same arguments.
enum class TMessageId {
  None,              // a message with no id: its text is all there is
  UnknownExtension,  // %1 the extension without its dot
  InvalidBitmap,
  InvalidIcon,
  InvalidMetafile,
  FileOpen,          // %1 the path, %2 the system's reason
  FileCreate,        // %1 the path, %2 the system's reason
  StreamRead,
  StreamWrite,
  Jpeg,              // %1 libjpeg's message code
  Convert,           // %1 the source class, %2 the target class
  System,            // %1 the error code, %2 the system's reason
  InsertLine,
  LosslessNotJpeg,
  LosslessCutShort,
  LosslessDamaged,
  LosslessMissingScans,
  LosslessFourComponents,
  LosslessComponents,  // %1 the number of components
  LosslessSampling,
};

// The context under which the message texts are translated.
inline constexpr const char* kMessageContext = "Messages";

// The message's own (Japanese) text with its argument marks; empty for None.
const char* MessageTemplate(TMessageId id) noexcept;

// The text with %1 to %9 replaced by the arguments in one pass, so an
// argument that itself holds "%2" stays as it is. A mark without an
// argument stays too.
std::string FormatMessage(std::string_view text, const std::vector<std::string>& arguments);

}  // namespace glintmend
