/*
 * Tests the error display: ErrorDisplayText's rule for the final stop, Guard, TPaintErrors and
 * ShowJpgSaveError. The boxes are caught by the SetMessageBoxShow hook instead of being shown.
 */
#include "ui/ErrorDisplay.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/base/Errors.h"

namespace glintmend {
namespace {

// The '.' character is 0x2E. '7' (0x37) and '/' (0x2F) sort above it and get a stop, while ')'
// (0x29), '!' (0x21) and a blank (0x20) do not. A message that already ends in '.' and an empty
// message are left unchanged.
TEST(ErrorDisplay, AddsAStopOnlyAfterCharactersSortingAboveIt) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"Cannot open file", "Cannot open file."},
      {"Cannot open file.", "Cannot open file."},
      {"Done!", "Done!"},
      {"(in brackets)", "(in brackets)"},
      {"ends in a blank ", "ends in a blank "},
      {"ends in a digit 7", "ends in a digit 7."},
      {"ends in a slash/", "ends in a slash/."},
      {"行を挿入できません", "行を挿入できません."},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ErrorDisplayText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown)) << c.message;
}

class ErrorDisplayBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageBoxShow([this](const TMessageBox& box) { boxes.push_back(box); });
  }
  void TearDown() override { SetMessageBoxShow(nullptr); }
  std::vector<TMessageBox> boxes;
};

TEST_F(ErrorDisplayBoxes, GuardShowsTheErrorAndLetsNothingOut) {
  // Guard catches the library error and the standard exception alike and shows each in a Critical
  // box. A body that does not throw shows nothing.
  Guard([] { throw EReadError(); });
  Guard([] { throw std::runtime_error("plain"); });
  Guard([] {});
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, QStringLiteral("Glintmend"));
  EXPECT_EQ(boxes[0].icon, TMessageBox::TIcon::Critical);
  EXPECT_EQ(boxes[0].text, ErrorDisplayText(QString::fromUtf8(EReadError().what())));
  // A plain exception's text is given a stop like any other message.
  EXPECT_EQ(boxes[1].text, QStringLiteral("plain."));
}

TEST_F(ErrorDisplayBoxes, PaintErrorsAreShownAfterThePaintOncePerPicture) {
  TPaintErrors errors;
  // Run returns true only when the body did not throw.
  EXPECT_TRUE(errors.Run([] {}));
  EXPECT_FALSE(errors.Run([] { throw EConvertError("TIcon", "TBitmap"); }));
  EXPECT_TRUE(boxes.empty()) << "no box inside the paint";
  EXPECT_FALSE(errors.Run([] { throw EReadError(); }));
  // The box waits for the event loop. Only the first error of a picture is shown, so the
  // EReadError before it gets no box.
  QCoreApplication::processEvents();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("TIcon を TBitmap に代入することはできません."));
  EXPECT_EQ(boxes[0].icon, TMessageBox::TIcon::Critical);
  errors.Reset();  // another picture
  errors.Run([] { throw EReadError(); });
  QCoreApplication::processEvents();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, ErrorDisplayText(QString::fromUtf8(EReadError().what())));
}

TEST_F(ErrorDisplayBoxes, JpgSaveErrorHasNoIcon) {
  ShowJpgSaveError();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, QStringLiteral("Glintmend"));
  EXPECT_EQ(boxes[0].text, QStringLiteral("Jpg_Save_Error"));
  EXPECT_EQ(boxes[0].icon, TMessageBox::TIcon::None);
}

}  // namespace
}  // namespace glintmend
