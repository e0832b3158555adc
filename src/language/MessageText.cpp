/*
 * Turns an exception into display text. A glintmend Exception with a message id has its template
 * translated and its arguments filled in; any other error shows what(). Both entry points share
 * Text and differ only in the lambda that translates a template.
 */
#include "language/MessageText.h"

#include <QCoreApplication>

#include "core/base/Errors.h"
#include "core/base/Messages.h"

namespace glintmend {

namespace {

template <class Translate>
QString Text(const std::exception& error, Translate&& translate) {
  const auto* known = dynamic_cast<const Exception*>(&error);
  if (known && known->Id() != TMessageId::None) {
    const QString translated = translate(MessageTemplate(known->Id()));
    // An empty result, or one equal to the template itself, means there is no translation, so the
    // error's own what() is used rather than reformatting the untranslated template.
    if (!translated.isEmpty() && translated != QString::fromUtf8(MessageTemplate(known->Id())))
      return QString::fromStdString(FormatMessage(translated.toStdString(), known->Arguments()));
  }
  return QString::fromUtf8(error.what());
}

}  // namespace

QString MessageText(const std::exception& error) {
  return Text(error, [](const char* text) { return QCoreApplication::translate(kMessageContext, text); });
}

QString MessageText(const std::exception& error, const QTranslator* catalogue) {
  // A null catalogue answers with an empty string, which Text treats as untranslated.
  return Text(error, [&](const char* text) { return catalogue ? catalogue->translate(kMessageContext, text) : QString(); });
}

}  // namespace glintmend
