#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace glintmend {

// One spin parameter (X, Y, W or Q): a signed 16-bit position within a range
// and the text of the field that shows it. The widget that shows it is a
// thin view over this.
class TSpinParameter {
 public:
  TSpinParameter(std::int16_t min, std::int16_t max, std::int16_t position);

  std::int16_t Min() const noexcept { return min_; }
  std::int16_t Max() const noexcept { return max_; }

  // The group separator of the user's locale, used in the text both ways
  // ("," by default; empty for none).
  void SetGroupSeparator(std::string separator);

  // Reading: a text holding a whole decimal number within the range (group
  // separators allowed) becomes the position; any other text leaves the
  // position and the text as they are.
  std::int16_t Position();
  // The position last taken, without looking at the text.
  std::int16_t HeldPosition() const noexcept { return position_; }

  // Setting from the program: low 16 bits as signed, clamped to the range;
  // the text then shows the position. No notification when the text stays.
  void SetPosition(std::int32_t value);

  // The spin buttons and arrow keys: by delta, stopping at the bounds.
  void Step(int delta);

  // The field's text, and the user typing into it.
  const std::string& Text() const noexcept { return text_; }
  void SetText(std::string text);

  // Decimal with group separators between groups of three digits.
  std::string FormatPosition(std::int16_t position) const;

  // Runs on every change of the text.
  std::function<void()> OnChange;

 private:
  bool ParseText(const std::string& text, long& value) const;

  std::int16_t min_, max_, position_;
  std::string separator_ = ",";
  std::string text_;
};

enum class TSaveType { Bitmap, Jpeg };

// The save-type selector's item index: JPEG only for 1, BMP for any other
// index, no selection (-1) included.
constexpr TSaveType SaveTypeFromIndex(int itemIndex) noexcept {
  return itemIndex == 1 ? TSaveType::Jpeg : TSaveType::Bitmap;
}

// Ranges and defaults of the four parameters.
struct TParameterRange {
  std::int16_t min, max, initial;
};
inline constexpr TParameterRange kRangeX{1, 9999, 50};
inline constexpr TParameterRange kRangeY{1, 9999, 50};
inline constexpr TParameterRange kRangeW{3, 99, 10};
inline constexpr TParameterRange kRangeQ{1, 100, 90};

}  // namespace glintmend
