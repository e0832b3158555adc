/*
 * Checks TPicture and the graphic kinds it loads: which names are listed, how the last extension
 * picks TBitmap, TJPEGImage, TIcon or TMetafile, the sizes icons and metafiles report, and how
 * loading and copying into a raster fail. The helpers build icon, placeable WMF and EMF bytes in
 * memory from little-endian fields, setting only the header values the tests vary; bitmap and JPEG
 * files come from the test data folder. A failed load or copy must leave the picture or raster as
 * it was and must not fire OnChange.
 */
#include "core/Picture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "core/base/Errors.h"
#include "core/graphic/IconGraphic.h"
#include "core/graphic/MetafileGraphic.h"
#include "support/ScratchDir.h"

namespace glintmend {
namespace {

using testing::ReadFile;
using testing::TScratchDir;
using testing::WriteFile;

// Low byte first; LE32 is two LE16 halves, low half first.
std::string LE16(unsigned v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string LE32(std::uint32_t v) { return LE16(v & 0xFFFF) + LE16(v >> 16); }

// An icon file of one image whose directory states width x height (a byte
// each, 0 meaning 256); the image bytes themselves are not looked at.
std::string IconFile(int width, int height, std::uint32_t imageBytes = 8) {
  // A 6-byte header and one 16-byte directory entry put the image at offset 22, the value written
  // last in the entry; with the default 8 image bytes the file is 30 bytes.
  std::string f = LE16(0) + LE16(1) + LE16(1);
  f += char(width);
  f += char(height);
  f += std::string(2, '\0') + LE16(1) + LE16(32) + LE32(imageBytes) + LE32(22);
  return f + std::string(imageBytes, '\x55');
}

// A placeable WMF whose box is right x bottom units at `inch` per inch.
std::string PlaceableWmf(int right, int bottom, unsigned inch) {
  // A 22-byte placeable header with a box from (0, 0) to (right, bottom) and units per inch, then
  // an 18-byte header and a 6-byte end record.
  std::string f = LE32(0x9AC6CDD7) + LE16(0) + LE16(0) + LE16(0) + LE16(right) + LE16(bottom) +
                  LE16(inch) + LE32(0) + LE16(0);
  f += LE16(1) + LE16(9) + LE16(0x300) + LE32(12) + LE16(0) + LE32(3) + LE16(0);
  return f + LE32(3) + LE16(0);  // the end-of-file record
}

// An EMF header whose frame is right x bottom hundredths of a millimetre.
std::string EmfFile(int right, int bottom) {
  // The frame's right and bottom sit at bytes 32 and 36 and the signature at byte 40; zeros pad
  // the file to the 88 bytes its size field states.
  std::string f = LE32(1) + LE32(88) + std::string(16, '\0') + LE32(0) + LE32(0) + LE32(right) +
                  LE32(bottom) + LE32(0x464D4520);
  return f + std::string(88 - f.size(), '\0');
}

std::string TestData(const std::string& relative) {
  return std::string(GLINTMEND_TESTDATA) + "/" + relative;
}

TEST(PictureRegistry, OnlyBmpJpgAndJpegNamesBelongInTheList) {
  struct Case { std::string name; bool listed; };
  // Backslashes are ordinary characters, so C:\photos\a.JPEG is one name ending in .JPEG and is
  // listed, while a.jpg\b has the extension jpg\b.
  const Case cases[] = {
      {"/photos/A.JPG", true},
      {"/photos/b.Jpeg", true},
      {"/photos/c.bmp", true},
      {"/photos/d.png", false},
      {"/photos/e.tif", false},
      {"/photos/a.b.bmp", true},       // only the last dot counts
      {"/photos/x.jpe", false},
      {"/photos/x.", false},
      {"/photos/noextension", false},
      {"/photos/x.jpg ", false},
      {"/photos/x.jpgx", false},
      {"/photos/.jpg", true},           // a name that is all extension
      {"/photos/folder.jpg", true},     // a folder is listed like a file
      {"/photos/a.jpg/b", false},       // the dot belongs to a folder
      {"/photos/a.d/b", false},
      {"/photos/a.jpg\\b", false},      // "\\" is an ordinary character here
      {"C:\\photos\\a.JPEG", true},
      {"/photos/x.\xEF\xBD\x8A\xEF\xBD\x90\xEF\xBD\x87", false},  // full-width "ｊｐｇ"
      {"/photos/写真.BmP", true},
      {"", false},
      {std::string(5000, 'n') + ".jpg", true},  // no length limit
  };
  for (const Case& c : cases) EXPECT_EQ(IsListableImageName(c.name), c.listed) << c.name;
}

// Each kind knows its format; a path's format is its kind's, a shown
// picture's that of its graphic.
TEST(PictureRegistry, EachKindKnowsItsFormat) {
  struct Case { const char* name; TPictureFormat format; };
  const Case cases[] = {
      {"a.bmp", TPictureFormat::Bmp},      {"a.JPG", TPictureFormat::Jpeg},   {"a.jpeg", TPictureFormat::Jpeg},
      {"a.ico", TPictureFormat::Icon},     {"a.wmf", TPictureFormat::Metafile}, {"a.EMF", TPictureFormat::Metafile},
      {"a.png", TPictureFormat::Unknown},  {"noext", TPictureFormat::Unknown}, {"a.jpg/b", TPictureFormat::Unknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SourceFormat(c.name), c.format) << c.name;
    if (c.format == TPictureFormat::Unknown) continue;
    EXPECT_EQ(GraphicFormat(CreateGraphicFor(c.name).get()), c.format) << c.name;
  }
  EXPECT_EQ(GraphicFormat(nullptr), TPictureFormat::Unknown);
  TPicture picture;
  EXPECT_EQ(picture.Format(), TPictureFormat::Unknown);
  picture.Assign(std::make_unique<TBitmapGraphic>());
  EXPECT_EQ(picture.Format(), TPictureFormat::Bmp);
}

TEST(PictureLoader, ChoosesTheKindByTheLastExtensionIgnoringCase) {
  TScratchDir dir;
  struct Case { std::string name, bytes; const char* className; int width, height; };
  // Metafiles report pixels at 96 per inch. 1440 units at 1440 per inch is one inch, or 96 pixels;
  // 2540 hundredths of a millimetre is 25.4 mm, also one inch; 254 gives 9.6, cut to 9. An icon
  // size byte of 0 reports 256, and an empty .ico loads as a 0 x 0 icon.
  const Case cases[] = {
      {"a.b.BMP", ReadFile(TestData("bmpsuite/g/rgb24.bmp")), "TBitmap", 127, 64},
      {"photo.JPG", ReadFile(TestData("jpeg/libjpeg-turbo/testorig.jpg")), "TJPEGImage", 227, 149},
      {"photo.Jpeg", ReadFile(TestData("jpeg/libjpeg-turbo/testorig.jpg")), "TJPEGImage", 227, 149},
      {"icon.ico", IconFile(16, 32), "TIcon", 16, 32},
      {"big.ICO", IconFile(0, 0), "TIcon", 256, 256},
      {"drawing.wmf", PlaceableWmf(1440, 720, 1440), "TMetafile", 96, 48},
      {"drawing.emf", EmfFile(2540, 5080), "TMetafile", 96, 192},
      // Both metafile kinds are told apart by their bytes, not their names.
      {"enhanced.wmf", EmfFile(254, 254), "TMetafile", 9, 9},
      {"empty.ico", "", "TIcon", 0, 0},
  };
  for (const Case& c : cases) {
    WriteFile(dir / c.name, c.bytes);
    TPicture picture;
    picture.LoadFromFile(dir / c.name);
    ASSERT_NE(picture.Graphic(), nullptr) << c.name;
    EXPECT_STREQ(picture.Graphic()->ClassName(), c.className) << c.name;
    EXPECT_EQ(picture.Graphic()->Width(), c.width) << c.name;
    EXPECT_EQ(picture.Graphic()->Height(), c.height) << c.name;
  }
}

TEST(PictureLoader, UnknownExtensionsAreNamedAsWritten) {
  TScratchDir dir;
  std::filesystem::create_directory(dir / "a.d");
  struct Case { std::string name, extension; };
  // The extension is reported as written, case kept, and is empty when the final part has no dot
  // or ends in one. a.d/b has its dot in the folder, and x.bmp.txt is judged by txt.
  const Case cases[] = {
      {"photo.png", "png"}, {"PHOTO.PNG", "PNG"}, {"noext", ""},
      {"a.d/b", ""},        {"trailing.", ""},    {"x.bmp.txt", "txt"},
      {"x.jp", "jp"},       {"x.jpgx", "jpgx"},
  };
  for (const Case& c : cases) {
    WriteFile(dir / c.name, "data");
    TPicture picture;
    try {
      picture.LoadFromFile(dir / c.name);
      ADD_FAILURE() << c.name << " loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(std::string(e.what()), "拡張子 ." + c.extension + " の画像形式は処理できません")
          << c.name;
    }
    EXPECT_EQ(picture.Graphic(), nullptr);
  }
}

TEST(PictureLoader, AFailedLoadKeepsThePictureAsItWas) {
  TScratchDir dir;
  WriteFile(dir / "good.ico", IconFile(16, 16));
  WriteFile(dir / "text.bmp", "this is no bitmap");
  WriteFile(dir / "short.ico", LE16(0) + LE16(1) + LE16(2) + std::string(16, '\0'));
  std::filesystem::create_directory(dir / "folder.bmp");

  TPicture picture;
  int changes = 0;
  // changes counts OnChange calls; the failed loads below must leave both it and the Graphic
  // pointer as good.ico left them.
  picture.OnChange = [&] { ++changes; };
  picture.LoadFromFile(dir / "good.ico");
  TGraphic* const before = picture.Graphic();
  ASSERT_EQ(changes, 1);

  struct Case { std::string name, message; };
  // short.ico claims two images but has only 16 bytes after its header, too few for two 16-byte
  // entries, hence the read error. A folder or a missing file gives the open error with its system
  // text.
  const Case cases[] = {
      {"photo.png", "拡張子 .png の画像形式は処理できません"},
      {"text.bmp", "ビットマップイメージが不正です"},
      {"short.ico", "ストリームからの読み込みエラー"},
      {"folder.bmp",
       "ファイル " + (dir / "folder.bmp") + " は開けません。 " + SystemErrorText(EISDIR) + " "},
      {"missing.jpg",
       "ファイル " + (dir / "missing.jpg") + " は開けません。 " + SystemErrorText(ENOENT) + " "},
  };
  for (const Case& c : cases) {
    try {
      picture.LoadFromFile(dir / c.name);
      ADD_FAILURE() << c.name << " loaded";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(picture.Graphic(), before) << c.name;
  }
  EXPECT_EQ(changes, 1);
}

TEST(Picture, CopyIntoARaster) {
  TBitmap raster;
  raster.SetSize(3, 2, 24);
  raster.SetPixel(1, 1, RGB(1, 2, 3));

  // Icons and metafiles have no raster: the copy fails and changes nothing.
  const std::string ico = IconFile(16, 16);
  TIcon icon;
  icon.LoadFromMemory(std::vector<std::uint8_t>(ico.begin(), ico.end()));
  const std::string emf = EmfFile(100, 100);
  TMetafile metafile;
  metafile.LoadFromMemory(std::vector<std::uint8_t>(emf.begin(), emf.end()));
  struct Case { const TGraphic& graphic; const char* message; };
  const Case cases[] = {
      {icon, "TIcon を TBitmap に代入することはできません"},
      {metafile, "TMetafile を TBitmap に代入することはできません"},
  };
  for (const Case& c : cases) {
    TPicture picture;
    picture.Assign(c.graphic);
    try {
      picture.AssignTo(raster);
      ADD_FAILURE() << c.message;
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(raster.Width(), 3);
    EXPECT_EQ(raster.GetPixel(1, 1), RGB(1, 2, 3));
  }

  // A raster picture gives its own pixels; the picture keeps its own copy.
  TBitmapGraphic source(raster);
  TPicture picture;
  picture.Assign(source);
  // Changing source after Assign does not reach the picture, nor does changing copy: again still
  // reads 0 at (0, 0), where SetSize left it.
  source.Bitmap().SetPixel(1, 1, RGB(9, 9, 9));
  TBitmap copy;
  picture.AssignTo(copy);
  EXPECT_EQ(copy.GetPixel(1, 1), RGB(1, 2, 3));
  copy.SetPixel(0, 0, RGB(7, 7, 7));
  TBitmap again;
  picture.AssignTo(again);
  EXPECT_EQ(again.GetPixel(0, 0), 0);

  // An empty picture empties the raster.
  picture.Clear();
  // After Clear the copy is emptied, and reading a pixel gives clInvalid.
  picture.AssignTo(copy);
  EXPECT_TRUE(copy.Empty());
  EXPECT_EQ(copy.GetPixel(0, 0), clInvalid);
}

TEST(IconAndMetafile, DamagedHeadersFailCleanly) {
  struct Case { const char* what; std::string bytes; bool icon; const char* message; };
  const char* const kRead = "ストリームからの読み込みエラー";
  const char* const kIcon = "アイコン イメージが不正です";
  const char* const kMeta = "メタファイルが不正です";
  // Byte 18 is the low byte of the image offset, and 255 points past the 30-byte file.
  std::string iconOffsetPastEnd = IconFile(16, 16);
  iconOffsetPastEnd[18] = char(0xFF);
  std::string emfBadSignature = EmfFile(10, 10);
  // Byte 40 is the first byte of the EMF signature.
  emfBadSignature[40] = 'X';
  // A 4-byte icon fails here with the read error, though the loader took an empty .ico as 0 x 0.
  // Type 2 and a count of 0 are invalid icons, and a count of 0xFFFF with no directory is a read
  // error. Dropping the first 22 bytes leaves a WMF without its placeable header, which is
  // rejected.
  const Case cases[] = {
      {"icon cut in its header", LE16(0) + LE16(1), true, kRead},
      {"icon cut in its directory", IconFile(16, 16).substr(0, 20), true, kRead},
      {"cursor", LE16(0) + LE16(2) + IconFile(16, 16).substr(4), true, kIcon},
      {"no images", LE16(0) + LE16(1) + LE16(0), true, kIcon},
      {"image past the end", iconOffsetPastEnd, true, kIcon},
      {"huge count", LE16(0) + LE16(1) + LE16(0xFFFF), true, kRead},
      {"metafile of 2 bytes", "ab", false, kRead},
      {"placeable cut", PlaceableWmf(10, 10, 1440).substr(0, 30), false, kRead},
      {"placeable with inch 0", PlaceableWmf(10, 10, 0), false, kMeta},
      {"plain WMF without placeable header", PlaceableWmf(10, 10, 1440).substr(22), false, kMeta},
      {"EMF cut", EmfFile(10, 10).substr(0, 60), false, kRead},
      {"EMF signature", emfBadSignature, false, kMeta},
      {"EMF of absurd size", EmfFile(0x7FFFFFFF, 10), false, kMeta},
      {"text", "hello, world", false, kMeta},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    try {
      if (c.icon) {
        TIcon().LoadFromMemory(bytes);
      } else {
        TMetafile().LoadFromMemory(bytes);
      }
      ADD_FAILURE() << c.what << " loaded";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.message) << c.what;
    }
  }
}

}  // namespace
}  // namespace glintmend
