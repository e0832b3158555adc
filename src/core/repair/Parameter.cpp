/*
 * Keeps a spin field's position and its text in step. The program-side setters clamp the position
 * and format it into the text. Position reparses the text on each read and adopts only a value
 * that parses and lies within min_ to max_. All text changes after construction go through
 * SetText, which raises OnChange only when the text actually differs.
 */
#include "core/repair/Parameter.h"

#include <algorithm>

namespace glintmend {

TSpinParameter::TSpinParameter(std::int16_t min, std::int16_t max, std::int16_t position)
    : min_(min), max_(max), position_(std::clamp(position, min, max)) {
  // Assigned directly rather than through SetText, so construction never raises OnChange.
  text_ = FormatPosition(position_);
}

void TSpinParameter::SetGroupSeparator(std::string separator) {
  separator_ = std::move(separator);
  // Position strips the same separator when it reads, so text written here parses back to
  // position_.
  SetText(FormatPosition(position_));
}

bool TSpinParameter::ParseText(const std::string& text, long& value) const {
  std::string digits;
  for (std::size_t i = 0; i < text.size();) {
    // Each occurrence of the separator is dropped wherever it stands, so with "," both "1,234" and
    // "12,34" give 1234.
    if (!separator_.empty() && text.compare(i, separator_.size(), separator_) == 0) {
      i += separator_.size();
      continue;
    }
    digits.push_back(text[i++]);
  }
  std::size_t i = 0;
  bool negative = false;
  if (i < digits.size() && digits[i] == '-') {
    negative = true;
    ++i;
  }
  if (i == digits.size()) return false;
  long v = 0;
  for (; i < digits.size(); ++i) {
    if (digits[i] < '0' || digits[i] > '9') return false;
    v = v * 10 + (digits[i] - '0');
    if (v > 1000000) return false;  // far outside any range
  }
  value = negative ? -v : v;
  return true;
}

std::int16_t TSpinParameter::Position() {
  long value;
  // On failure position_ keeps its last value and the text is not rewritten, so a half-typed field
  // stays as typed.
  if (ParseText(text_, value) && value >= min_ && value <= max_) position_ = std::int16_t(value);
  return position_;
}

void TSpinParameter::SetPosition(std::int32_t value) {
  // For example, 65537 keeps 0x0001 and gives 1, while 65535 gives -1, which the clamp then raises
  // to min_.
  const std::int16_t low = std::int16_t(std::uint16_t(std::uint32_t(value) & 0xFFFF));
  position_ = std::clamp(low, min_, max_);
  SetText(FormatPosition(position_));
}

void TSpinParameter::Step(int delta) {
  // The sum is clamped as an int, so a step past max_ stops at max_ instead of going through the
  // 16-bit truncation.
  const int next = std::clamp(int(Position()) + delta, int(min_), int(max_));
  SetPosition(next);
}

void TSpinParameter::SetText(std::string text) {
  // Returning early on equal text is what keeps SetPosition to the shown value from raising
  // OnChange.
  if (text == text_) return;
  text_ = std::move(text);
  if (OnChange) OnChange();
}

std::string TSpinParameter::FormatPosition(std::int16_t position) const {
  const bool negative = position < 0;
  // The value is negated as an int because -32768 has no positive int16_t counterpart.
  std::string digits = std::to_string(negative ? -int(position) : int(position));
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes before each digit whose count of remaining digits is a multiple of three,
    // so 12345 gives "12,345".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += separator_;
    out.push_back(digits[i]);
  }
  return negative ? "-" + out : out;
}

}  // namespace glintmend
