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
// one OK button; the program goes on. Raised while a widget paints, the box
// opens right after the paint instead of inside it.
void ShowException(const std::exception& error);

// Marks a paint in progress for as long as it lives.
class TPaintScope {
 public:
  TPaintScope() noexcept;
  ~TPaintScope();
  TPaintScope(const TPaintScope&) = delete;
  TPaintScope& operator=(const TPaintScope&) = delete;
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
