/*
 * Maps each message id to its Japanese template and substitutes arguments into a template. The
 * GLINTMEND_MESSAGE wrapper only lets a translation tool find the texts; at run time it yields the
 * plain literal. Exception builds what() from a template and its arguments through FormatMessage.
 */
#include "core/base/Messages.h"

namespace glintmend {

const char* MessageTemplate(TMessageId id) noexcept {
  // Every enumerator has its own case, so any named id returns from inside the switch.
  switch (id) {
    case TMessageId::None: return "";
    case TMessageId::UnknownExtension: return GLINTMEND_MESSAGE("Messages", "拡張子 .%1 の画像形式は処理できません");
    case TMessageId::InvalidBitmap: return GLINTMEND_MESSAGE("Messages", "ビットマップイメージが不正です");
    case TMessageId::InvalidIcon: return GLINTMEND_MESSAGE("Messages", "アイコン イメージが不正です");
    case TMessageId::InvalidMetafile: return GLINTMEND_MESSAGE("Messages", "メタファイルが不正です");
    case TMessageId::FileOpen: return GLINTMEND_MESSAGE("Messages", "ファイル %1 は開けません。 %2 ");
    case TMessageId::FileCreate: return GLINTMEND_MESSAGE("Messages", "ファイル \"%1\" を作成できません。%2");
    case TMessageId::StreamRead: return GLINTMEND_MESSAGE("Messages", "ストリームからの読み込みエラー");
    case TMessageId::StreamWrite: return GLINTMEND_MESSAGE("Messages", "ストリームへの書き込みエラー");
    case TMessageId::Jpeg: return GLINTMEND_MESSAGE("Messages", "JPEG エラー #%1");
    case TMessageId::Convert: return GLINTMEND_MESSAGE("Messages", "%1 を %2 に代入することはできません");
    case TMessageId::System: return GLINTMEND_MESSAGE("Messages", "システムエラー。コード：%1.\r\n%2");
    case TMessageId::InsertLine: return GLINTMEND_MESSAGE("Messages", "行を挿入できません");
    case TMessageId::LosslessNotJpeg: return GLINTMEND_MESSAGE("Messages", "JPEG ファイルではありません");
    case TMessageId::LosslessCutShort: return GLINTMEND_MESSAGE("Messages", "JPEG ファイルが途中で切れています");
    case TMessageId::LosslessDamaged: return GLINTMEND_MESSAGE("Messages", "JPEG データが壊れています");
    case TMessageId::LosslessMissingScans: return GLINTMEND_MESSAGE("Messages", "JPEG のスキャンが足りません");
    case TMessageId::LosslessFourComponents:
      return GLINTMEND_MESSAGE("Messages", "CMYK/YCCK の JPEG は無劣化で修正できません");
    case TMessageId::LosslessComponents:
      return GLINTMEND_MESSAGE("Messages", "成分が %1 個の JPEG は無劣化で修正できません");
    case TMessageId::LosslessSampling:
      return GLINTMEND_MESSAGE("Messages", "サンプリング比が整数でない JPEG は無劣化で修正できません");
  }
  // Reached only for a value outside the named enumerators, such as one cast from an integer. It
  // gets the same empty text as None.
  return "";
}

std::string FormatMessage(std::string_view text, const std::vector<std::string>& arguments) {
  std::string result;
  result.reserve(text.size());
  // The template is scanned once, left to right. Argument text is appended to result and is never
  // rescanned.
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a single digit from 1 to 9 counts as a mark, so "%10" is %1 followed by "0". A trailing
    // '%', or a '%' before a non-digit, is copied as it stands.
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      // '1' maps to index 0: with arguments {"a", "b"}, "%2x" becomes "bx".
      const std::size_t index = std::size_t(text[i + 1] - '1');
      if (index < arguments.size()) {
        result += arguments[index];
        // Steps over the digit; the loop's own increment then moves past it.
        ++i;
        continue;
      }
    }
    // Ordinary characters and marks beyond the argument count end up here, so "%3" with two
    // arguments stays "%3".
    result += text[i];
  }
  return result;
}

}  // namespace glintmend
