#pragma once
#include <QString>
#include <QTranslator>

#include <exception>

namespace glintmend {

// An error's message in the chosen language: the text of its message id,
// translated, with its arguments filled in. An error without an id, or one
// whose text has no translation, says what() as it is, byte for byte.

// Through the translators installed in the application (the window).
QString MessageText(const std::exception& error);
// Through `catalogue`; null for the specified texts (the CLI, which runs
// without an application object).
QString MessageText(const std::exception& error, const QTranslator* catalogue);

}  // namespace glintmend
