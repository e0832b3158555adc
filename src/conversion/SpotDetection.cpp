#include "conversion/SpotDetection.h"

#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/jpeg/JpegExif.h"
#include "core/jpeg/JpegImage.h"
#include "core/Picture.h"
#include "core/Raster.h"

namespace glintmend {

std::vector<TSpotCandidate> DetectSpots(const std::vector<std::string>& files,
                                        TDetectionObserver& observer,
                                        const TDetectorSettings& settings) {
  TSpotDetector detector(settings);
  TPicture picture;
  TBitmap raster;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& source = files[i];
    observer.Progress(i, files.size(), source);
    if (!FileExists(source)) {
      observer.Skipped(source);
      continue;
    }
    // The previous photo's pixels go first, so this one reuses their memory.
    picture.Clear();
    raster.Clear();
    try {
      picture.LoadFromFile(source);
      const TGraphic& graphic = *picture.Graphic();
      // The header tells the size: a photo of another size is not decoded.
      if (detector.PhotoCount() > 0 &&
          (graphic.Width() != detector.Width() || graphic.Height() != detector.Height())) {
        observer.OtherSize(source, graphic.Width(), graphic.Height(), detector.Width(), detector.Height());
        continue;
      }
      std::optional<double> exposure;
      if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(&graphic))
        exposure = ReadJpegExposureTime(jpeg->Data().data(), jpeg->Data().size());
      picture.AssignTo(raster);
      if (raster.Empty()) throw EInvalidGraphic::InvalidBitmap();
      detector.Add(AnalysePhoto(raster, exposure, settings));
    } catch (const std::exception& error) {
      observer.Unreadable(source, error);
    }
  }
  return detector.Candidates();
}

}  // namespace glintmend
