// glintmend-cli --detect, and its output fed back with --spots.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

#include "CliRun.h"
#include "core/bmp/BmpWriter.h"
#include "core/repair/SpotFile.h"
#include "support/DetectionSet.h"
#include "support/JpegEncoding.h"
#include "support/ScratchDir.h"

namespace glintmend {
namespace {

using testing::RunCli;
using testing::TRun;
using testing::TScratchDir;
using testing::WriteFile;

// The evaluation set as files: n01.jpg ... in set order.
std::vector<std::string> WriteSet(const TScratchDir& dir) {
  std::vector<std::string> names;
  std::uint32_t seed = 1000;
  for (const testing::TSetPhoto& photo : testing::SetPhotos()) {
    // The number is the index plus 10, so the first photo is n10.jpg and the second n11.jpg.
    const std::string name = "n" + std::to_string(names.size() + 10) + ".jpg";
    // Each photo gets its own seed, counting up from 1001.
    WriteFile(dir / name, testing::SetJpeg(photo, ++seed));
    names.push_back(name);
  }
  return names;
}

TEST(CliDetect, PrintsASpotFileThatRepairsTheDefects) {
  TScratchDir dir;
  std::vector<std::string> args = WriteSet(dir);
  TBitmap small;
  small.SetSize(32, 24, 24);
  WriteBmp(small, dir / "small.bmp");
  // small.bmp goes after the third photo, so it is not the first file and is measured against the
  // first photo's size; gone.jpg, which is never written, lands two places later; --detect goes in
  // front last so that both insert positions count photos only.
  args.insert(args.begin() + 3, "small.bmp");
  args.insert(args.begin() + 5, "gone.jpg");
  args.insert(args.begin(), "--detect");

  const TRun run = RunCli(dir, args);
  // A missing file and one of another size are reported on stderr but leave the status at 0.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "glintmend-cli: small.bmp: skipped, 32 x 24 is not the size of the first photo (640 x 480)\n"
            "glintmend-cli: gone.jpg: skipped, no such file\n");
  const std::vector<std::string> lines = run.OutLines();
  // One line per planted defect, each a spot line followed by a comment with the photo count and
  // the score.
  EXPECT_EQ(lines.size(), testing::PlantedDefects().size());
  const std::regex line(R"(X=\d+ Y=\d+ W=\d+  # in \d+ of 14 photos, score \d+)");
  for (const std::string& l : lines) EXPECT_TRUE(std::regex_match(l, line)) << l;
  // Read back as a spot file, the output names only positions of planted defects.
  const std::vector<TSpot> spots = ParseSpotText(run.out, "stdout");
  for (const TSpot& s : spots) EXPECT_TRUE(testing::IsPlantedDefect(s.X, s.Y)) << s.X << "," << s.Y;

  // Redirected to a file, it is a spot file.
  WriteFile(dir / "spots.txt", run.out);
  // T=1 makes the repaired copy a JPEG, and its name n10_.jpg is the only line printed.
  const TRun repair = RunCli(dir, {"--spots", "spots.txt", "T=1", "n10.jpg"});
  EXPECT_EQ(repair.status, 0) << repair.err;
  EXPECT_EQ(repair.OutLines(), std::vector<std::string>{"n10_.jpg"});
}

// -v: one line per spot on stderr, in the order of the spot lines, with
// its evidence per channel; the spot lines stay as they are.
TEST(CliDetect, VerboseTellsEachSpotsEvidence) {
  TScratchDir dir;
  std::vector<std::string> args = WriteSet(dir);
  args.insert(args.begin(), "--detect");
  const TRun plain = RunCli(dir, args);
  // -v goes right after --detect; stdout must stay byte for byte what the plain run printed.
  args.insert(args.begin() + 1, "-v");
  const TRun verbose = RunCli(dir, args);
  EXPECT_EQ(verbose.status, 0) << verbose.err;
  EXPECT_EQ(verbose.out, plain.out);
  const std::vector<std::string> spots = verbose.OutLines();
  std::vector<std::string> notes;
  std::istringstream err(verbose.err);
  for (std::string line; std::getline(err, line);) notes.push_back(line);
  ASSERT_EQ(notes.size(), spots.size()) << verbose.err;
  const std::regex note(R"(glintmend-cli: (X=\d+ Y=\d+ W=\d+): evidence light \d+\.\d, blue \d+\.\d, red \d+\.\d; )"
                        R"(\d+ levels above its surroundings; in \d+ of 14 photos(, \d+ of \d+ scenes)?)");
  for (std::size_t i = 0; i < notes.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(notes[i], m, note)) << notes[i];
    // rfind(prefix, 0) == 0 is a starts-with test: the i-th spot line must begin with the X= Y= W=
    // part captured from the i-th note.
    EXPECT_EQ(spots[i].rfind(m[1].str(), 0), 0u) << notes[i] << " / " << spots[i];
  }
}

// A JPEG whose header reads but whose decoding fails: its first Huffman
// table claims three codes of length 1.
std::string WithImpossibleHuffmanTable(std::string bytes) {
  // The bound keeps the marker, the two length bytes, the table class byte and the 16 code counts
  // at i+5 to i+20 inside the string.
  for (std::size_t i = 0; i + 21 < bytes.size(); ++i)
    if (std::uint8_t(bytes[i]) == 0xFF && std::uint8_t(bytes[i + 1]) == 0xC4) {
      char* counts = &bytes[i + 5];
      // Three codes are taken from the most frequent length among 2 to 16 and given to length 1,
      // so the total count, and with it the segment length and symbol list, stays the same: counts
      // 0, 2, 5 become 3, 2, 2. Only two codes of length 1 can exist, so decoding fails.
      char* largest = std::max_element(counts + 1, counts + 16);
      *largest = char(*largest - 3 + counts[0]);
      counts[0] = 3;
      break;
    }
  return bytes;
}

// Photos decoded on several threads give what one thread gives: the same
// spots, the same notes in the same order, the same status.
TEST(CliDetect, JobsGiveTheResultOfOne) {
  TScratchDir dir;
  std::vector<std::string> args = WriteSet(dir);
  TBitmap small;
  small.SetSize(32, 24, 24);
  WriteBmp(small, dir / "small.bmp");
  WriteFile(dir / "odd.jpg", WithImpossibleHuffmanTable(testing::EncodedAt(small, 90)));
  // bad.jpg is the third photo of the set made undecodable; it has the first photo's size, so only
  // decoding can reject it.
  WriteFile(dir / "bad.jpg", WithImpossibleHuffmanTable(testing::ReadFile(dir / args[2])));
  // Another size is told before a decoding error: such a photo is never
  // decoded when looked at alone.
  WriteFile(dir / "empty.jpg", "");
  // The five extra files go after the third photo, in this order; gone.jpg is never written.
  args.insert(args.begin() + 3, {"small.bmp", "odd.jpg", "gone.jpg", "bad.jpg", "empty.jpg"});
  TRun first;
  for (const char* jobs : {"1", "2", "4"}) {
    std::vector<std::string> withJobs = {"--detect", "--jobs", jobs};
    withJobs.insert(withJobs.end(), args.begin(), args.end());
    const TRun run = RunCli(dir, withJobs);
    // The one-job run is the reference: status, stdout and stderr of the two- and four-job runs
    // must equal it exactly.
    if (std::string(jobs) == "1") {
      first = run;
      // Unlike the run in the first test, which had only a missing file and one of another size,
      // this one has undecodable files and ends with status 1.
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find("odd.jpg: skipped, 32 x 24 is not the size"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("bad.jpg: skipped, JPEG"), std::string::npos) << run.err;
      // empty.jpg is skipped with some reason, but not with a size of 0 x 0.
      EXPECT_EQ(run.err.find("empty.jpg: skipped, 0 x 0"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("empty.jpg: skipped, "), std::string::npos) << run.err;
      // The extra files change nothing in what is found.
      EXPECT_EQ(run.OutLines().size(), testing::PlantedDefects().size());
      continue;
    }
    EXPECT_EQ(run.status, first.status) << jobs;
    EXPECT_EQ(run.out, first.out) << jobs;
    EXPECT_EQ(run.err, first.err) << jobs;
  }
}

TEST(CliDetect, NothingToReportAndWhatCannotGoWithIt) {
  TScratchDir dir;
  const std::vector<std::string> names = WriteSet(dir);
  WriteFile(dir / "broken.jpg", "not a JPEG");
  WriteFile(dir / "empty.jpg", "");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string errHas;
  };
  // Status 0 when too few photos leave nothing to report, 1 when a listed file cannot be read, 2
  // for a usage mistake.
  const Case cases[] = {
      {"two photos prove nothing", {"--detect", names[0], names[1]}, 0, ""},
      {"a photo that cannot be read", {"--detect", names[0], "broken.jpg", names[1]}, 1,
       "glintmend-cli: broken.jpg: skipped, "},
      // Unreadable wherever it stands, not a photo of another size.
      {"an empty file first", {"--detect", "empty.jpg", names[0], names[1]}, 1, "glintmend-cli: empty.jpg: skipped, "},
      {"an empty file later", {"--detect", names[0], names[1], "empty.jpg"}, 1, "glintmend-cli: empty.jpg: skipped, "},
      {"with a conversion option", {"--detect", "T=1", names[0]}, 2, "--detect converts nothing: T=1"},
      {"with a spot", {"--spot", "5,5,3", "--detect", names[0]}, 2, "--detect converts nothing"},
      {"no files", {"--detect"}, 2, "no files given"},
      {"-v without --detect", {"-v", names[0]}, 2, "-v goes with --detect only"},
  };
  for (const Case& c : cases) {
    const TRun run = RunCli(dir, c.args);
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_NE(run.err.find(c.errHas), std::string::npos) << c.what << "\n" << run.err;
    // No case may report a size mismatch, not even with the empty file listed first.
    EXPECT_EQ(run.err.find("is not the size"), std::string::npos) << c.what << "\n" << run.err;
  }
  // name.substr(0, 3) is the stem, n10 and so on; no bitmap output may exist, since nothing here
  // converts.
  for (const std::string& name : names) EXPECT_FALSE(std::filesystem::exists(dir / (name.substr(0, 3) + "_.bmp")));
}

}  // namespace
}  // namespace glintmend
