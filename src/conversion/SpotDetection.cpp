#include "conversion/SpotDetection.h"

#include <algorithm>

#include "conversion/OrderedWork.h"
#include "core/base/Errors.h"
#include "core/files/FileIO.h"
#include "core/jpeg/JpegDecoder.h"
#include "core/jpeg/JpegExif.h"
#include "core/jpeg/JpegImage.h"
#include "core/jpeg/JpegRowDecoder.h"
#include "core/Picture.h"
#include "core/pixels/Raster.h"

namespace glintmend {

namespace {

// One photo as a worker leaves it for its turn.
struct TLookedAt {
  bool missing = false;
  std::exception_ptr loadError;      // the picture could not be loaded
  int width = 0, height = 0;         // from its header
  std::exception_ptr analysisError;  // it could not be decoded
  TPhotoFindings findings;
};

// Rows decoded at a time: a strip small enough to stay in the cache while
// the analysis looks at it.
constexpr int kStripRows = 16;

// The photo decoded into `raster` (reusing its memory) and analysed. A
// colour JPEG is decoded a strip at a time, each looked at before the next
// is decoded; other pictures are looked at whole.
void Analyse(const TPicture& picture, std::optional<double> exposure, const TDetectorSettings& settings,
             TBitmap& raster, TPhotoAnalysis& analysis, TPhotoFindings& findings) {
  raster.ResetKeepingMemory();
  if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(picture.Graphic())) {
    TJpegRowDecoder decoder(jpeg->Data().data(), jpeg->Data().size());
    if (decoder.BitsPerPixel() == 24) {
      const int height = decoder.Height();
      raster.SetSize(decoder.Width(), height, 24, TBitmap::TInit::Uninitialized);
      if (raster.Empty()) throw EInvalidGraphic::InvalidBitmap();
      std::vector<std::uint8_t*> rows(static_cast<std::size_t>(height));
      for (int y = 0; y < height; ++y) rows[std::size_t(y)] = raster.MutableScanLine(y);
      analysis.Start(raster, exposure, settings, findings);
      for (int y = 0; y < height; y += kStripRows) {
        const int count = std::min(kStripRows, height - y);
        decoder.ReadRows(rows.data() + y, count);
        analysis.Take(y + count);
      }
      analysis.Finish();
      return;
    }
    DecodeJpeg(jpeg->Data().data(), jpeg->Data().size(), raster);
  } else {
    picture.AssignTo(raster);
  }
  if (raster.Empty()) throw EInvalidGraphic::InvalidBitmap();
  AnalysePhoto(raster, exposure, settings, findings);
}

void LookAt(const std::string& source, const TDetectorSettings& settings, TPicture& picture, TBitmap& raster,
            TPhotoAnalysis& analysis, TLookedAt& result) {
  // The findings keep their memory for this slot's next photo.
  TPhotoFindings findings = std::move(result.findings);
  result = TLookedAt{};
  result.findings = std::move(findings);
  result.missing = !FileExists(source);
  if (result.missing) return;
  picture.Clear();
  try {
    picture.LoadFromFile(source);
  } catch (const std::exception&) {
    result.loadError = std::current_exception();
    return;
  }
  const TGraphic& graphic = *picture.Graphic();
  result.width = graphic.Width();
  result.height = graphic.Height();
  // Analysed whatever its size: only its turn tells whether the size fits.
  try {
    std::optional<double> exposure;
    if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(&graphic))
      exposure = ReadJpegExposureTime(jpeg->Data().data(), jpeg->Data().size());
    Analyse(picture, exposure, settings, raster, analysis, result.findings);
  } catch (const std::exception&) {
    result.analysisError = std::current_exception();
  }
}

// A header that tells no size (an empty or damaged file) is no photo of
// another size: decoding it tells what is wrong, wherever it stands.
bool HasSize(int width, int height) { return width > 0 && height > 0; }

// Reports an error kept from a worker.
void Unreadable(TDetectionObserver& observer, const std::string& source, std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    observer.Unreadable(source, e);
  }
}

std::vector<TSpotCandidate> DetectInParallel(const std::vector<std::string>& files, TDetectionObserver& observer,
                                             const TDetectorSettings& settings, unsigned jobs) {
  // The last photo is added, and the spots judged, while the workers are
  // idle: two threads do it.
  TDetectorSettings judging = settings;
  judging.threads = std::min(jobs, 2u);
  TSpotDetector detector(judging);
  struct TWorker {
    TPicture picture;
    TBitmap raster;
    TPhotoAnalysis analysis;
  };
  std::vector<TWorker> workers(jobs);
  std::vector<TLookedAt> slots(std::size_t(jobs) + 1);
  TOrderedWork work;
  work.prepare = [&](std::size_t entry, std::size_t slot, unsigned worker, const std::function<void()>&) {
    LookAt(files[entry], settings, workers[worker].picture, workers[worker].raster,
           workers[worker].analysis, slots[slot]);
    workers[worker].picture.Clear();
  };
  work.begin = [&](std::size_t entry) { observer.Progress(entry, files.size(), files[entry]); };
  work.commit = [&](std::size_t entry, std::size_t slot, std::exception_ptr) {
    const std::string& source = files[entry];
    TLookedAt& photo = slots[slot];
    if (photo.missing) {
      observer.Skipped(source);
    } else if (photo.loadError) {
      Unreadable(observer, source, photo.loadError);
    } else if (detector.PhotoCount() > 0 && HasSize(photo.width, photo.height) &&
               (photo.width != detector.Width() || photo.height != detector.Height())) {
      observer.OtherSize(source, photo.width, photo.height, detector.Width(), detector.Height());
    } else if (photo.analysisError) {
      Unreadable(observer, source, photo.analysisError);
    } else {
      detector.Add(photo.findings);
    }
  };
  RunOrderedWork(files.size(), jobs, work);
  return detector.Candidates();
}

}  // namespace

std::vector<TSpotCandidate> DetectSpots(const std::vector<std::string>& files,
                                        TDetectionObserver& observer,
                                        const TDetectorSettings& settings, unsigned jobs) {
  if (jobs > 1 && files.size() > 1)
    return DetectInParallel(files, observer, settings, unsigned(std::min<std::size_t>(jobs, files.size())));
  TSpotDetector detector(settings);
  TPicture picture;
  TBitmap raster;
  TPhotoAnalysis analysis;
  TPhotoFindings findings;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& source = files[i];
    observer.Progress(i, files.size(), source);
    if (!FileExists(source)) {
      observer.Skipped(source);
      continue;
    }
    picture.Clear();
    try {
      picture.LoadFromFile(source);
      const TGraphic& graphic = *picture.Graphic();
      // The header tells the size: a photo of another size is not decoded.
      if (detector.PhotoCount() > 0 && HasSize(graphic.Width(), graphic.Height()) &&
          (graphic.Width() != detector.Width() || graphic.Height() != detector.Height())) {
        observer.OtherSize(source, graphic.Width(), graphic.Height(), detector.Width(), detector.Height());
        continue;
      }
      std::optional<double> exposure;
      if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(&graphic))
        exposure = ReadJpegExposureTime(jpeg->Data().data(), jpeg->Data().size());
      Analyse(picture, exposure, settings, raster, analysis, findings);
      detector.Add(findings);
    } catch (const std::exception& error) {
      observer.Unreadable(source, error);
    }
  }
  return detector.Candidates();
}

}  // namespace glintmend
