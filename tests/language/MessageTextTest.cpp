// Errors said in the chosen language through their message id.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <stdexcept>

#include "core/base/Errors.h"
#include "core/base/Messages.h"
#include "language/Catalogue.h"
#include "language/MessageText.h"

namespace glintmend {
namespace {

// The argument marks of a text, sorted: "%1", "%2", ...
QStringList Marks(const QString& text) {
  // Takes every "%" followed by a digit from 1 to 9 and sorts the result, so "%2 of %1" and "%1,
  // %2" both give "%1", "%2". Only the set of marks is compared, not their order.
  QStringList marks;
  for (const auto& match : QRegularExpression(QStringLiteral("%[1-9]")).globalMatch(text)) marks << match.captured();
  marks.sort();
  return marks;
}

TEST(MessageText, EveryMessageHasAnEnglishTextWithTheSameArguments) {
  const auto english = LoadCatalogue(TLanguage::English);
  ASSERT_TRUE(english);
  EXPECT_FALSE(LoadCatalogue(TLanguage::Specified)) << "the specified texts need no catalogue";
  int messages = 0;
  // The walk starts one past None and stops at the first id whose template is empty. The count it
  // reaches must equal the value of LosslessSampling, so a gap or an extra template makes the
  // check after the loop fail.
  for (int id = int(TMessageId::None) + 1; *MessageTemplate(TMessageId(id)); ++id, ++messages) {
    const QString source = QString::fromUtf8(MessageTemplate(TMessageId(id)));
    const QString translated = english->translate(kMessageContext, MessageTemplate(TMessageId(id)));
    EXPECT_FALSE(translated.isEmpty()) << source.toStdString();
    EXPECT_NE(translated, source);
    EXPECT_EQ(Marks(translated), Marks(source)) << source.toStdString();
  }
  EXPECT_EQ(messages, int(TMessageId::LosslessSampling));
}

TEST(MessageText, SaysTheSpecifiedTextOrItsTranslationWithTheSameArguments) {
  const auto english = LoadCatalogue(TLanguage::English);
  ASSERT_TRUE(english);
  const std::string noEntry = SystemErrorText(ENOENT);
  struct Case {
    std::exception_ptr error;
    std::string specified, inEnglish;
  };
  // The first path holds "%2", yet both expected texts keep it as typed, so an argument put into a
  // text is not searched again for marks. The specified text also ends in a blank after the system
  // error, which the English one lacks.
  const Case cases[] = {
      {std::make_exception_ptr(EFOpenError("/tmp/100%2.bmp", ENOENT)),
       "ファイル /tmp/100%2.bmp は開けません。 " + noEntry + " ", "Cannot open file /tmp/100%2.bmp. " + noEntry},
      {std::make_exception_ptr(EInvalidGraphic::UnknownExtension("png")), "拡張子 .png の画像形式は処理できません",
       "Cannot handle pictures with the extension .png"},
      {std::make_exception_ptr(EJPEG(42)), "JPEG エラー #42", "JPEG error #42"},
      {std::make_exception_ptr(EOSError(ENOMEM)),
       "システムエラー。コード：12.\r\n" + SystemErrorText(ENOMEM), "System error. Code: 12.\r\n" + SystemErrorText(ENOMEM)},
      // Without an id the text is all there is.
      {std::make_exception_ptr(Exception("行 7")), "行 7", "行 7"},
      {std::make_exception_ptr(std::runtime_error("disk on fire")), "disk on fire", "disk on fire"},
  };
  for (const Case& c : cases) {
    try {
      // Rethrowing and catching as std::exception hands MessageText each error only through its
      // base type, as any catch site would.
      std::rethrow_exception(c.error);
    } catch (const std::exception& error) {
      EXPECT_EQ(error.what(), c.specified);
      EXPECT_EQ(MessageText(error, nullptr).toStdString(), c.specified);
      EXPECT_EQ(MessageText(error, english.get()).toStdString(), c.inEnglish);
      EXPECT_EQ(MessageText(error).toStdString(), c.specified) << "no catalogue installed";
    }
  }
}

}  // namespace
}  // namespace glintmend
