// Lossless batches and the lossless single conversion: JPEG sources are
// repaired in their DCT data and named as JPEG outputs, BMP sources follow
// the save type, refused files are reported and the batch goes on; and
// JPEG re-encodes of JPEG sources can carry the source's metadata.
#include <gtest/gtest.h>

#include <filesystem>

#include "FakeParameters.h"
#include "conversion/BatchConversion.h"
#include "conversion/SingleConversion.h"
#include "core/bmp/BmpWriter.h"
#include "core/base/Errors.h"
#include "core/files/FileIO.h"
#include "core/jpeg/lossless/JpegLosslessRepair.h"
#include "core/jpeg/JpegImage.h"
#include "core/jpeg/JpegMetadata.h"
#include "support/ScratchDir.h"
#include "support/WorkedExample.h"

namespace glintmend {
namespace {

using testing::ReadFile;
using testing::TFakeParameters;
using testing::TScratchDir;
using testing::WorkedExample;
using TBytes = std::vector<std::uint8_t>;

// Reads a file of the shared corpus from the jpeg folder under GLINTMEND_TESTDATA, so repaired
// bytes are checked against inputs the tests did not make.
TBytes Corpus(const std::string& name) { return ReadWholeFile(std::string(GLINTMEND_TESTDATA) + "/jpeg/" + name); }

void Write(const std::string& path, const TBytes& bytes) { WriteWholeFile(path, bytes.data(), bytes.size()); }

// ReadFile gives a std::string, so expected byte vectors are turned into a string of the same
// bytes before EXPECT_EQ compares them.
std::string AsText(const TBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Records each observer call as one line that names only the file, so the expected list does not
// depend on where the scratch folder is; calls it does not override keep the base class's
// behaviour.
class TRecorder final : public TBatchObserver {
 public:
  std::vector<std::string> events;
  void Written(const std::string& output) override { events.push_back("wrote " + Name(output)); }
  void JpgSaveError(const std::string& output, const std::exception&) override {
    events.push_back("Jpg_Save_Error " + Name(output));
  }
  void LosslessRefused(const std::string& source, const std::exception& error) override {
    events.push_back("refused " + Name(source) + ": " + error.what());
  }

 private:
  static std::string Name(const std::string& path) { return std::filesystem::path(path).filename().string(); }
};

// Three sources take three paths in one lossless batch: photo.jpg is repaired in its DCT data and
// written as photo_.jpg although the save type is BMP, cmyk.JPEG is refused with the
// four-component refusal, and img.bmp takes the ordinary conversion to img_.bmp. The events stay
// in list order, with the refusal between the two writes.
TEST(LosslessBatch, JpegSourcesAreRepairedLosslesslyAndRefusalsLetTheBatchGoOn) {
  TScratchDir dir;
  Write(dir / "photo.jpg", Corpus("libjpeg-turbo/testorig.jpg"));
  Write(dir / "cmyk.JPEG", Corpus("go/video-001.cmyk.jpeg"));
  WriteBmp(WorkedExample(), dir / "img.bmp");
  TFakeParameters parameters;
  parameters.x = 100;
  parameters.y = 70;
  parameters.w = 9;
  parameters.saveTypeIndex = 0;  // BMP: JPEG sources are written as JPEG all the same
  TRecorder recorder;
  TBatchOptions options;
  options.lossless = true;
  RunParallelBatch({dir / "photo.jpg", dir / "cmyk.JPEG", dir / "img.bmp"}, parameters, recorder, 1, options);

  // The refusal's line carries the exact what() text of ELosslessRefusal::FourComponents, and the
  // batch goes on to img.bmp after it.
  const std::vector<std::string> expected = {
      "wrote photo_.jpg", "refused cmyk.JPEG: " + std::string(ELosslessRefusal::FourComponents().what()),
      "wrote img_.bmp"};
  EXPECT_EQ(recorder.events, expected);
  const TSpot spot{100, 70, 9};
  // The written file must equal RepairJpegLosslessly run on the source bytes with the single spot
  // taken from X, Y, W: (100, 70, 9).
  EXPECT_EQ(ReadFile(dir / "photo_.jpg"),
            AsText(RepairJpegLosslessly(Corpus("libjpeg-turbo/testorig.jpg"), std::span<const TSpot>(&spot, 1))));
  // A refused source leaves no output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "cmyk_.jpg"));
}

// With a spot list set, all three spots, two of them overlapping, go to the lossless repair as one
// list, and X, Y, W are never read.
TEST(LosslessBatch, ASpotListIsRepairedInsteadOfTheSpotAtXYW) {
  TScratchDir dir;
  const TBytes photo = Corpus("libjpeg-turbo/testorig.jpg");
  Write(dir / "photo.jpg", photo);
  TFakeParameters parameters;
  parameters.spots = {{40, 30, 5}, {42, 31, 9}, {200, 140, 3}};
  TRecorder recorder;
  // The braces set the first two TBatchOptions fields: lossless on, keeping the source's metadata
  // off.
  RunParallelBatch({dir / "photo.jpg"}, parameters, recorder, 1, {true, false});
  EXPECT_EQ(ReadFile(dir / "photo_.jpg"), AsText(RepairJpegLosslessly(photo, parameters.spots)));
  // xywReads counts reads of X, Y, W on the fake parameters; zero shows the spot list alone
  // decided the repair.
  EXPECT_EQ(parameters.xywReads, 0);
}

// An observer that overrides only JpgSaveError still hears of a lossless refusal: the base class's
// LosslessRefused hands it on there, with the source's path.
TEST(LosslessBatch, TheDefaultObserverTakesARefusalForAJpegSaveFailure) {
  TScratchDir dir;
  TBytes cut = Corpus("libjpeg-turbo/testorig.jpg");
  // Cut at 3000 bytes, the corpus JPEG is one the lossless repair cannot take, so it is refused.
  cut.resize(3000);
  Write(dir / "cut.jpg", cut);
  struct TOnlySaveErrors final : TBatchObserver {
    std::vector<std::string> paths;
    void JpgSaveError(const std::string& path, const std::exception&) override { paths.push_back(path); }
  } observer;
  TFakeParameters parameters;
  RunParallelBatch({dir / "cut.jpg"}, parameters, observer, 1, {true, false});
  // The path reported is the source's, cut.jpg, not an output name.
  EXPECT_EQ(observer.paths, std::vector<std::string>{dir / "cut.jpg"});
}

// The source's segments after our JFIF segment: Exif, ICC and comments
// kept in order, the Adobe segment left out.
TEST(LosslessBatch, KeepMetadataCarriesTheSourcesSegmentsIntoJpegOutputs) {
  TScratchDir dir;
  TBytes source = Corpus("libjpeg-turbo/testorig.jpg");
  // Each segment is a 2-byte marker and a big-endian length that counts itself: APP1 takes 2 + 8 =
  // 10 bytes, APP14 2 + 5 = 7, COM 2 + 4 = 6, 23 in all.
  const TBytes segments = {0xFF, 0xE1, 0x00, 0x08, 'E', 'x', 'i', 'f', 0, 0,  // APP1
                           0xFF, 0xEE, 0x00, 0x05, 'A', 'd', 'o',             // APP14
                           0xFF, 0xFE, 0x00, 0x04, 'h', 'i'};                 // COM
  // Inserted at offset 2, right after the SOI marker, so they lead the source's own segments.
  source.insert(source.begin() + 2, segments.begin(), segments.end());
  Write(dir / "photo.jpg", source);
  TFakeParameters parameters;
  // Save type 1 makes the output a JPEG re-encode, the case the keep option applies to.
  parameters.saveTypeIndex = 1;
  TRecorder recorder;
  // Without options this is the plain re-encode, photo_.jpg, the reference the kept file is built
  // from.
  RunParallelBatch({dir / "photo.jpg"}, parameters, recorder, 1);
  const std::string plain = ReadFile(dir / "photo_.jpg");
  // Keeping the metadata; photo_.jpg already exists, so this output is named photo__.jpg.
  RunParallelBatch({dir / "photo.jpg"}, parameters, recorder, 1, {false, true});
  const std::string kept = ReadFile(dir / "photo__.jpg");

  // Our file with APP1 and COM after its JFIF segment, nothing else changed.
  const std::size_t jfifEnd = 2 + 18;
  // The first 20 bytes are the 2-byte SOI and the 18-byte JFIF segment the encoder writes.
  std::string expected = plain.substr(0, jfifEnd);
  // Bytes 0 to 9 of segments: the whole APP1.
  expected += std::string(segments.begin(), segments.begin() + 10);
  // Bytes 10 to 16, the APP14, are left out; the COM starts at byte 17.
  expected += std::string(segments.begin() + 17, segments.end());
  expected += plain.substr(jfifEnd);
  EXPECT_EQ(kept, expected);
  // WithJpegMetadata on the plain output and the source gives the same bytes, so the kept file is
  // that splice and nothing more.
  EXPECT_EQ(AsText(WithJpegMetadata(TBytes(plain.begin(), plain.end()), source)), expected);
}

// The lossless single conversion works from the picture's own JPEG bytes: the file is deleted
// after loading, yet the result still matches RepairJpegLosslessly on those bytes. With the source
// path gone, the output lands under the test name in exeDir.
TEST(LosslessSingle, WorksFromThePicturesOwnBytesEvenWhenTheFileIsGone) {
  TScratchDir dir;
  const std::string exeDir = dir.Path() + "/exe/";
  std::filesystem::create_directory(exeDir);
  const TBytes bytes = Corpus("libjpeg-turbo/testimgp.jpg");
  Write(dir / "photo.jpg", bytes);
  TPicture imageA, imageB;
  imageA.LoadFromFile(dir / "photo.jpg");
  std::filesystem::remove(dir / "photo.jpg");
  TFakeParameters parameters;
  parameters.x = 60;
  parameters.y = 50;
  parameters.w = 7;
  parameters.saveTypeIndex = 0;
  TBitmap work;
  // Saving is on, and the trailing true asks for the lossless path.
  ASSERT_TRUE(ConvertSingle(imageA, dir / "photo.jpg", exeDir, work, parameters, true, imageB, true));
  EXPECT_TRUE(work.Empty()) << "no raster is made";
  const TSpot spot{60, 50, 7};
  const std::string expected = AsText(RepairJpegLosslessly(bytes, std::span<const TSpot>(&spot, 1)));
  EXPECT_EQ(ReadFile(exeDir + "__test__.jpg"), expected);
  // The result view holds a TJPEGImage with exactly the repaired bytes, and it reports progressive
  // encoding.
  const auto* shown = dynamic_cast<const TJPEGImage*>(imageB.Graphic());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(AsText(shown->Data()), expected);
  EXPECT_TRUE(shown->ProgressiveEncoding());

  // A BMP picture takes the ordinary conversion, to the save type.
  WriteBmp(WorkedExample(), dir / "img.bmp");
  // The same lossless flag with a BMP picture: img.bmp exists, so the output goes beside it as
  // img_.bmp at save type 0, and the view holds a TBitmap.
  imageA.LoadFromFile(dir / "img.bmp");
  parameters.x = parameters.y = parameters.w = 3;
  ASSERT_TRUE(ConvertSingle(imageA, dir / "img.bmp", exeDir, work, parameters, true, imageB, true));
  EXPECT_STREQ(imageB.Graphic()->ClassName(), "TBitmap");
  EXPECT_TRUE(testing::IsRepairedExample(work));
  TBitmapGraphic written;
  written.LoadFromFile(dir / "img_.bmp");
  EXPECT_TRUE(testing::IsRepairedExample(written.Bitmap()));
}

}  // namespace
}  // namespace glintmend
