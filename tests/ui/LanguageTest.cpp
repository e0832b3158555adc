// The window in the language the environment asks for.
#include <QTranslator>

#include <cstdlib>
#include <optional>
#include <string>

#include "WindowWithImages.h"
#include "language/Catalogue.h"
#include "ui/OpenPictureDialog.h"
#include "ui/SpotListPanel.h"

namespace glintmend {
namespace {

// Sets the language variables for as long as it lives, then puts back what
// was there (the tests run with LC_ALL=C.UTF-8 and LANGUAGE unset).
class TLanguageVariables {
 public:
  // All four variables are saved and unset first, so only the ones passed in can affect the
  // language choice.
  explicit TLanguageVariables(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      ::unsetenv(name);
    }
    // The third argument 1 overwrites a value that is already set.
    for (const auto& [name, value] : values) ::setenv(name, value, 1);
  }
  ~TLanguageVariables() {
    // Each variable gets its saved value back, or is unset if it had none.
    for (const auto& [name, value] : saved_)
      value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A window made after the process's catalogue was chosen, as main does.
class Language : public WindowWithImages {
 protected:
  // Empty, so the window is not built before Open has installed the catalogue.
  void SetUp() override {}  // each test chooses its language first
  void Open(std::initializer_list<std::pair<const char*, const char*>> variables) {
    // The variables hold only while the catalogue is chosen and the window is built, and are
    // restored when Open returns.
    TLanguageVariables language(variables);
    // May be null. The C locale test expects no catalogue.
    catalogue = InstallProcessCatalogue();
    WindowWithImages::SetUp();
  }
  void TearDown() override {
    WindowWithImages::TearDown();
    // Removed after the window, so later tests start with no translator installed.
    if (catalogue) QCoreApplication::removeTranslator(catalogue.get());
  }
  // An error the window shows, raised by opening a picture it cannot read.
  std::string ErrorShown() {
    // Cleared first, so back() can only be the box this call raised.
    boxes.clear();
    const QString path = folder.filePath("notes.txt");
    // An empty file whose .txt extension the window does not handle.
    QFile(path).open(QIODevice::WriteOnly);
    Guard([&] { form->ShowSource(path); });
    // An empty string when no box was raised.
    return boxes.empty() ? std::string() : boxes.back();
  }

  std::unique_ptr<QTranslator> catalogue;
};

TEST_F(Language, EnglishWhenTheUserReadsEnglish) {
  Open({{"LANGUAGE", "en"}, {"LANG", "en_US.UTF-8"}});
  ASSERT_TRUE(catalogue);
  EXPECT_EQ(form->ButtonOpen->text(), QStringLiteral("Open"));
  EXPECT_EQ(form->ButtonClear->text(), QStringLiteral("Clear images"));
  EXPECT_EQ(form->ButtonExec->text(), QStringLiteral("Convert && save"));
  EXPECT_EQ(form->ButtonExecView->text(), QStringLiteral("Convert only"));
  EXPECT_EQ(form->ButtonExecView->toolTip(), QStringLiteral("Convert without saving, to check the result"));
  EXPECT_EQ(form->ButtonExecAll->text(), QStringLiteral("Convert all"));
  EXPECT_EQ(form->Label1->text(), QStringLiteral("Save as"));
  EXPECT_EQ(form->LabelEditW->EditLabel->text(), QStringLiteral("Repair size"));
  EXPECT_EQ(form->LabelEditJpgComp->EditLabel->toolTip(), QStringLiteral("100: best quality"));
  EXPECT_EQ(TOpenPictureDialog::Filters().front(),
            QStringLiteral("All pictures (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf)"));
  EXPECT_EQ(ErrorShown(), "Cannot handle pictures with the extension .txt.");
  EXPECT_EQ(TSpotListPanel::HeaderText(1), QStringLiteral("Repairs 1 spot"));
  EXPECT_EQ(TSpotListPanel::HeaderText(3), QStringLiteral("Repairs 3 spots"));
  EXPECT_EQ(TSpotListPanel::LineText({{10, 20, 3}, 5, 6, 97}), QStringLiteral("10, 20, 3    5 of 6 photos, score 97"));
  EXPECT_EQ(TSpotListPanel().ButtonFind->text(), QStringLiteral("Find spots"));
}

TEST_F(Language, TheSpecifiedTextsInTheCLocaleWhateverLanguageSays) {
  // LC_ALL=C.UTF-8 outweighs LANGUAGE and LANG here. No catalogue is installed and the built-in
  // Japanese texts stay.
  Open({{"LANGUAGE", "en"}, {"LC_ALL", "C.UTF-8"}, {"LANG", "en_US.UTF-8"}});
  EXPECT_FALSE(catalogue);
  EXPECT_EQ(form->ButtonOpen->text(), QStringLiteral("開く"));
  EXPECT_EQ(form->ButtonExec->text(), QStringLiteral("変換（保存有）"));
  EXPECT_EQ(form->ButtonExecView->toolTip(), QStringLiteral("変換のみ（確認用）"));
  EXPECT_EQ(form->LabelEditW->EditLabel->text(), QStringLiteral("修正範囲"));
  EXPECT_EQ(TOpenPictureDialog::Filters().front(),
            QStringLiteral("すべて (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf)"));
  EXPECT_EQ(ErrorShown(), "拡張子 .txt の画像形式は処理できません.");
  EXPECT_EQ(TSpotListPanel::HeaderText(3), QStringLiteral("3 箇所を修正"));
}

}  // namespace
}  // namespace glintmend
