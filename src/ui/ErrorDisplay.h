#pragma once
#include <QString>

#include <exception>
#include <functional>
#include <stdexcept>
#include <utility>

namespace glintmend {

// A modal message box with one OK button, as the program shows it.
struct TMessageBox {
  enum class TIcon { None, Critical };
  QString caption;  // the application title
  QString text;
  TIcon icon = TIcon::None;
};

// Shows a box and returns when it is closed. Tests put their own in place
// to capture the boxes instead of blocking; an empty function restores the
// real QMessageBox.
using TMessageBoxShow = std::function<void(const TMessageBox&)>;
void SetMessageBoxShow(TMessageBoxShow show);
void ShowMessageBox(const TMessageBox& box);

// The text the default error display shows for a message: a "." is added
// when the last character sorts above "." (letters, digits, anything
// non-ASCII), so ".", "!", ")" and blanks end a message as they are.
QString ErrorDisplayText(const QString& message);

// The default error display: the message in a box with the error icon and
// one OK button; the program goes on.
void ShowException(const std::exception& error);

// Errors raised while a picture is painted (by its view or a magnifier).
// A modal box must not open inside a paint, so the default error display
// shows the error right after it; and since closing the box paints again,
// only the first error for the picture shown is shown at all.
class TPaintErrors {
 public:
  // Runs a paint step; an error it lets out is reported as above. True
  // when the step ran to its end.
  template <class Step>
  bool Run(Step&& step) noexcept {
    try {
      std::forward<Step>(step)();
      return true;
    } catch (const std::exception& error) {
      Report(error);
    } catch (...) {
      Report(std::runtime_error("Unknown error"));
    }
    return false;
  }
  // Another picture is shown: its first error is reported again.
  void Reset() noexcept { reported_ = false; }

 private:
  void Report(const std::exception& error) noexcept;
  bool reported_ = false;
};

// The batch's one caught failure: "Jpg_Save_Error", no icon, one button.
void ShowJpgSaveError();

// Runs a handler; an error it lets out goes to the default error display
// instead of into Qt's event loop. Every event of the window goes through
// here.
template <class Handler>
void Guard(Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
  } catch (const std::exception& error) {
    ShowException(error);
  } catch (...) {
    ShowException(std::runtime_error("Unknown error"));
  }
}

}  // namespace glintmend
