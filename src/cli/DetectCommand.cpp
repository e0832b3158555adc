/*
 * Runs spot detection over the photos and prints what it finds. DetectSpots reports each photo it
 * leaves out through TDetectNotes, which writes a note on err and counts the unreadable ones. Each
 * candidate becomes one spot line on out and, with verbose, an evidence line on err. The status is
 * 1 when out fails or a photo was unreadable, else 0.
 */
#include "cli/DetectCommand.h"

#include <cstdio>

#include "conversion/SpotDetection.h"
#include "core/repair/SpotFile.h"
#include "core/repair/SpotList.h"

namespace glintmend {

namespace {

class TDetectNotes final : public TDetectionObserver {
 public:
  TDetectNotes(std::FILE* err, const std::function<std::string(const std::exception&)>& messageText)
      : err_(err), messageText_(messageText) {}

  void Skipped(const std::string& source) override { Note(source + ": skipped, no such file"); }
  void OtherSize(const std::string& source, int width, int height, int firstWidth,
                 int firstHeight) override {
    Note(source + ": skipped, " + Size(width, height) + " is not the size of the first photo (" +
         Size(firstWidth, firstHeight) + ")");
  }
  void Unreadable(const std::string& source, const std::exception& error) override {
    ++unreadable;
    Note(source + ": skipped, " + (messageText_ ? messageText_(error) : std::string(error.what())));
  }

  // Only Unreadable counts: missing photos and photos of another size are noted but leave the
  // status at 0.
  int unreadable = 0;

 private:
  static std::string Size(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
  }
  void Note(const std::string& text) {
    std::fprintf(err_, "glintmend-cli: %s\n", text.c_str());
    std::fflush(err_);
  }
  std::FILE* err_;
  // Held by reference: the function passed to RunDetectCommand outlives the notes made there.
  const std::function<std::string(const std::exception&)>& messageText_;
};

// The -v line of a spot: its evidence per channel, and what the photos showed.
std::string EvidenceLine(const TSpotCandidate& c) {
  // snprintf cuts the line at 255 characters instead of overflowing.
  char text[256];
  std::snprintf(text, sizeof text,
                "X=%d Y=%d W=%d: evidence light %.1f, blue %.1f, red %.1f; %d levels above its surroundings; "
                "in %d of %d photos",
                c.spot.X, c.spot.Y, c.spot.W, double(c.evidence[kEvidenceLight]), double(c.evidence[kEvidenceBlue]),
                double(c.evidence[kEvidenceRed]), c.excess, c.photos, c.photoCount);
  std::string line = text;
  // Scenes are shown only when the candidate has a scene count.
  if (c.sceneCount > 0) line += ", " + std::to_string(c.scenes) + " of " + std::to_string(c.sceneCount) + " scenes";
  return line;
}

}  // namespace

int RunDetectCommand(const std::vector<std::string>& files, std::FILE* out, std::FILE* err, unsigned jobs,
                     const std::function<std::string(const std::exception&)>& messageText, bool verbose) {
  TDetectNotes notes(err, messageText);
  const std::vector<TSpotCandidate> found = DetectSpots(files, notes, {}, jobs);
  for (const TSpotCandidate& c : found) {
    std::fputs(FormatSpotLine(c.spot, FoundSpotComment(c.photos, c.photoCount, c.score)).c_str(), out);
    if (verbose) std::fprintf(err, "glintmend-cli: %s\n", EvidenceLine(c).c_str());
  }
  // ferror also catches a failure of an earlier fputs that the flush itself would not report.
  if (std::fflush(out) != 0 || std::ferror(out)) {
    std::fprintf(err, "glintmend-cli: the spots could not be written\n");
    return 1;
  }
  return notes.unreadable > 0 ? 1 : 0;
}

}  // namespace glintmend
