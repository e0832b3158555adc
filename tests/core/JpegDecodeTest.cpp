// Reading JPEG files: every decodable file gives exactly the pixels of the
// reference decoder (djpeg of libjpeg-turbo-progs with the same settings),
// and damaged or hostile files give a clean error once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <jpeglib.h>
#include <jerror.h>

#include "JpegTestTools.h"
#include "core/base/Errors.h"
#include "core/jpeg/JpegImage.h"

namespace glintmend {
namespace {

using namespace jpegtest;

struct TSample {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
  bytes.resize(std::min(size, bytes.size()));
  return bytes;
}

// The corpus, plus copies cut inside their entropy-coded data.
std::vector<TSample> Samples() {
  std::vector<TSample> samples;
  for (const char* folder : {"libjpeg-turbo", "go"}) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(TestData(folder))) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".jpg" || ext == ".jpeg") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
      samples.push_back({std::string(folder) + "/" + file.filename().string(), ReadBytes(file.string())});
  }
  for (const char* name : {"testorig.jpg", "testimgp.jpg", "testimggray.jpg"})
    samples.push_back({std::string(name) + " cut to 3000 bytes",
                       Cut(ReadBytes(TestData(std::string("libjpeg-turbo/") + name)), 3000)});
  return samples;
}

// First differing pixel, or -1.
long FirstDifference(const TBitmap& raster, const TPnm& pnm) {
  for (int y = 0; y < pnm.height; ++y)
    for (int x = 0; x < pnm.width; ++x)
      if (raster.GetPixel(x, y) != pnm.At(x, y)) return long(y) * pnm.width + x;
  return -1;
}

TEST(JpegDecode, GivesTheReferenceDecodersPixels) {
  if (!HaveTool("djpeg")) GTEST_SKIP() << "djpeg (libjpeg-turbo-progs) is not installed";
  TScratchDir dir;
  const std::string file = dir / "sample.jpg";
  int compared = 0;
  for (const TSample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    WriteFile(file, sample.bytes);
    const std::string reference = "djpeg -dct float -pnm ";
    TToolOutput out = RunTool(reference + Quoted(file));
    TJPEGImage picture;
    TBitmap raster;
    if (!out.ok) {
      // The reference rejects it: so must we, at load or at the first copy.
      EXPECT_THROW(
          {
            picture.LoadFromFile(file);
            picture.AssignTo(raster);
          },
          EJPEG);
      continue;
    }
    TPnm pnm;
    ASSERT_TRUE(ParsePnm(out.bytes, pnm));
    if (pnm.grey) {
      out = RunTool(reference + "-colors 236 -onepass -dither fs " + Quoted(file));
      ASSERT_TRUE(out.ok && ParsePnm(out.bytes, pnm));
    }

    picture.LoadFromFile(file);
    EXPECT_EQ(picture.Width(), pnm.width);
    EXPECT_EQ(picture.Height(), pnm.height);
    EXPECT_EQ(picture.Grayscale(), pnm.grey);
    const bool progressive = sample.name.find("progress") != std::string::npos ||
                             sample.name.find("testimgp") != std::string::npos;
    EXPECT_EQ(picture.ProgressiveEncoding(), progressive);

    raster.SetSize(3, 3, 32);  // whatever the raster held before goes
    picture.AssignTo(raster);
    ASSERT_EQ(raster.Width(), pnm.width);
    ASSERT_EQ(raster.Height(), pnm.height);
    EXPECT_EQ(raster.BitsPerPixel(), pnm.grey ? 8 : 24);
    EXPECT_EQ(raster.XPelsPerMeter, 0);
    EXPECT_EQ(raster.YPelsPerMeter, 0);
    EXPECT_EQ(FirstDifference(raster, pnm), -1);
    if (pnm.grey) {
      // 236 greys spread evenly from 0 to 255.
      ASSERT_EQ(raster.Palette().size(), 236u);
      for (int i = 0; i < 236; ++i) {
        const std::uint8_t g = std::uint8_t((i * 255 + 117) / 235);
        EXPECT_EQ(raster.Palette()[std::size_t(i)], RGB(g, g, g)) << i;
      }
      raster.SetPixel(0, 0, 0x7F7F7F);  // grey 117 of the map is 127
      EXPECT_EQ(raster.GetPixel(0, 0), 0x7F7F7F);
    }
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

// Bytes of testorig.jpg with a change.
std::vector<std::uint8_t> Orig() { return ReadBytes(TestData("libjpeg-turbo/testorig.jpg")); }

// The first Huffman table made impossible (three codes of length 1): the
// header reads, decoding fails when the scan starts.
std::vector<std::uint8_t> WithBadHuffmanTable() {
  std::vector<std::uint8_t> bytes = Orig();
  for (std::size_t i = 0; i + 21 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC4) {
      std::uint8_t* counts = &bytes[i + 5];
      std::uint8_t* largest = std::max_element(counts + 1, counts + 16);
      *largest = std::uint8_t(*largest - 3 + counts[0]);
      counts[0] = 3;
      break;
    }
  return bytes;
}

// The frame header claims another size.
std::vector<std::uint8_t> WithSize(std::vector<std::uint8_t> bytes, int width, int height) {
  for (std::size_t i = 0; i + 9 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
      bytes[i + 5] = std::uint8_t(height >> 8);
      bytes[i + 6] = std::uint8_t(height);
      bytes[i + 7] = std::uint8_t(width >> 8);
      bytes[i + 8] = std::uint8_t(width);
      break;
    }
  return bytes;
}

// libjpeg's own text for a message code, up to its first parameter.
std::string LibraryTextBeforeParameters(int code) {
  jpeg_error_mgr errors;
  jpeg_std_error(&errors);
  const std::string text = errors.jpeg_message_table[code];
  EXPECT_FALSE(text.empty());
  return text.substr(0, text.find('%'));
}

TEST(JpegDecode, ErrorsAreReportedOnceAndThePictureKeepsWhatWasDecoded) {
  const std::string text = "hello, this is not a picture\n";
  struct TCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int loadError;    // libjpeg code at load, 0 when it loads
    int decodeError;  // libjpeg code at the first copy
  } cases[] = {
      {"text", {text.begin(), text.end()}, JERR_NO_SOI, 0},
      {"empty", {}, 0, JERR_INPUT_EMPTY},
      {"cut inside the headers", Cut(Orig(), 300), JERR_SOF_NO_SOS, 0},
      {"12-bit samples", ReadBytes(TestData("libjpeg-turbo/testorig12.jpg")), JERR_BAD_PRECISION, 0},
      {"impossible Huffman table", WithBadHuffmanTable(), 0, JERR_BAD_HUFF_TABLE},
      // More pixels than any photo: refused with the header.
      {"progressive claiming 26000 x 26000",
       WithSize(ReadBytes(TestData("libjpeg-turbo/testimgp.jpg")), 26000, 26000), JERR_IMAGE_TOO_BIG, 0},
      {"baseline claiming 16384 x 16385", WithSize(Orig(), 16384, 16385), JERR_IMAGE_TOO_BIG, 0},
      // Within the pixel limit but beyond libjpeg's memory limit (4:4:4
      // progressive keeps 6 bytes of coefficients a pixel): refused before
      // any large allocation.
      {"progressive 4:4:4 claiming 16384 x 16384",
       WithSize(ReadBytes(TestData("go/video-001.q50.444.progressive.jpeg")), 16384, 16384), 0, JERR_NO_BACKING_STORE},
  };
  EXPECT_EQ(JERR_NO_SOI, 53);
  EXPECT_EQ(JERR_INPUT_EMPTY, 42);
  TScratchDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir / "x.jpg";
    WriteFile(file, c.bytes);
    TJPEGImage picture;
    if (c.loadError) {
      try {
        picture.LoadFromFile(file);
        ADD_FAILURE() << "loaded";
      } catch (const EJPEG& e) {
        EXPECT_EQ(e.Code(), c.loadError);
        EXPECT_EQ(std::string(e.what()), "JPEG エラー #" + std::to_string(c.loadError));
        // A size past our own limit says so; libjpeg's text would name its own.
        if (c.loadError == JERR_IMAGE_TOO_BIG)
          EXPECT_NE(e.LibraryMessage().find("pixels is more than this program takes"), std::string::npos);
        else
          EXPECT_EQ(e.LibraryMessage().rfind(LibraryTextBeforeParameters(c.loadError), 0), 0u) << e.LibraryMessage();
      }
      continue;
    }
    picture.LoadFromFile(file);
    TBitmap raster;
    raster.SetSize(4, 4, 24);
    try {
      picture.AssignTo(raster);
      ADD_FAILURE() << "decoded";
    } catch (const EJPEG& e) {
      EXPECT_EQ(e.Code(), c.decodeError);
      EXPECT_EQ(e.LibraryMessage().rfind(LibraryTextBeforeParameters(c.decodeError), 0), 0u) << e.LibraryMessage();
    }
    // Never again: later copies give the kept (empty) raster without error.
    for (int again = 0; again < 2; ++again) {
      raster.SetSize(4, 4, 24);
      EXPECT_NO_THROW(picture.AssignTo(raster));
      EXPECT_TRUE(raster.Empty());
      EXPECT_EQ(raster.GetPixel(0, 0), clInvalid);
    }
  }
}

TEST(JpegDecode, AHeaderClaimingMoreThan2To28PixelsIsRefusedAndOneAtTheLimitReads) {
  EXPECT_EQ(JERR_IMAGE_TOO_BIG, 41);
  TJPEGImage picture;
  try {
    picture.LoadFromMemory(WithSize(Orig(), 60000, 60000));
    ADD_FAILURE() << "loaded";
  } catch (const EJPEG& e) {
    EXPECT_EQ(std::string(e.what()), "JPEG エラー #41");
  }
  picture.LoadFromMemory(WithSize(Orig(), 16384, 16384));
  EXPECT_EQ(picture.Width(), 16384);
  EXPECT_EQ(picture.Height(), 16384);
}

// testimgp.jpg with its last scan repeated until the file holds `scans`;
// with cutLast, the last one ends right after its header.
std::vector<std::uint8_t> ProgressiveWithScans(int scans, bool cutLast = false) {
  const std::vector<std::uint8_t> bytes = ReadBytes(TestData("libjpeg-turbo/testimgp.jpg"));
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) starts.push_back(i);
  const std::size_t eoi = bytes.size() - 2;
  std::vector<std::uint8_t> out(bytes.begin(), bytes.begin() + long(eoi));
  for (int n = int(starts.size()); n < scans; ++n)
    out.insert(out.end(), bytes.begin() + long(starts.back()), bytes.begin() + long(eoi));
  if (cutLast) {
    const std::size_t header = 2 + (std::size_t(bytes[starts.back() + 2]) << 8 | bytes[starts.back() + 3]);
    out.resize(out.size() - (eoi - starts.back()) + header);
  }
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

// Past 500 scans the data count as ending: the 501st scan gets its header and
// nothing more, as in a file cut there.
TEST(JpegDecode, EndlessScansEndAfterTheFiveHundredth) {
  TBitmap limited, endless;
  TJPEGImage picture;
  picture.LoadFromMemory(ProgressiveWithScans(501, true));
  picture.AssignTo(limited);
  picture.LoadFromMemory(ProgressiveWithScans(5000));
  EXPECT_NO_THROW(picture.AssignTo(endless));
  ASSERT_EQ(endless.Width(), 227);
  ASSERT_EQ(endless.Height(), 149);
  for (int y = 0; y < 149; ++y) ASSERT_EQ(std::memcmp(endless.ScanLine(y), limited.ScanLine(y), 227 * 3), 0) << y;
  // ...and the repeats are not a no-op, or this would prove nothing.
  picture.LoadFromMemory(ProgressiveWithScans(20));
  TBitmap fewer;
  picture.AssignTo(fewer);
  bool differs = false;
  for (int y = 0; y < 149 && !differs; ++y) differs = std::memcmp(fewer.ScanLine(y), limited.ScanLine(y), 227 * 3) != 0;
  EXPECT_TRUE(differs);
}

TEST(JpegDecode, AFileThatCannotBeOpenedFailsWithTheOpenError) {
  TScratchDir dir;
  const std::string folder = dir / "folder.jpg";
  std::filesystem::create_directory(folder);
  TJPEGImage picture;
  try {
    picture.LoadFromFile(folder);
    ADD_FAILURE() << "loaded a directory";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "ファイル " + folder + " は開けません。 " + SystemErrorText(EISDIR) + " ");
  }
}

TEST(JpegDecode, DecodesOnceAndCopiesAreIndependent) {
  TJPEGImage picture;
  picture.LoadFromFile(TestData("libjpeg-turbo/testorig.jpg"));
  TBitmap first, second;
  picture.AssignTo(first);
  picture.AssignTo(second);
  // Each copy has pixels of its own.
  EXPECT_NE(first.ScanLine(0), second.ScanLine(0));
  EXPECT_NE(first.ScanLine(0), picture.Raster().ScanLine(0));
  const TColor before = second.GetPixel(5, 5);
  first.SetPixel(5, 5, before ^ 0xFFFFFF);
  EXPECT_EQ(second.GetPixel(5, 5), before);
  EXPECT_EQ(picture.Bitmap().GetPixel(5, 5), before);

  // Loading another file never changes a copy taken earlier.
  picture.LoadFromFile(TestData("go/video-001.jpeg"));
  EXPECT_EQ(second.Width(), 227);
  EXPECT_EQ(second.GetPixel(5, 5), before);
}

}  // namespace
}  // namespace glintmend
