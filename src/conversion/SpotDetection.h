#pragma once
#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "core/detect/SpotDetector.h"

namespace glintmend {

// What the caller of a detection run sees of it.
class TDetectionObserver {
 public:
  virtual ~TDetectionObserver() = default;
  // Entry `index` (from 0) of `count` is about to be looked at.
  virtual void Progress(std::size_t /*index*/, std::size_t /*count*/, const std::string& /*source*/) {}
  // No file at the entry.
  virtual void Skipped(const std::string& /*source*/) {}
  // A photo whose size is not the first photo's.
  virtual void OtherSize(const std::string& /*source*/, int /*width*/, int /*height*/,
                         int /*firstWidth*/, int /*firstHeight*/) {}
  // A photo that could not be loaded or decoded.
  virtual void Unreadable(const std::string& /*source*/, const std::exception& /*error*/) {}
};

// Looks for sensor defects in photos (BMP or JPEG, by the picture loader's
// rules), in order: each is loaded, its Exif exposure time read when it is
// a JPEG, analysed and let go before the next, so memory does not grow with
// the number of photos. The first photo that loads sets the size; photos
// that are missing, of another size or unreadable are reported and left
// out. Returns the defects, most certain first.
//
// With several jobs the photos are decoded and analysed on that many
// threads, at most jobs + 1 at once, and taken in file order: the result
// and the observer's calls are those of one job. The observer is called on
// the calling thread.
std::vector<TSpotCandidate> DetectSpots(const std::vector<std::string>& files,
                                        TDetectionObserver& observer,
                                        const TDetectorSettings& settings = {}, unsigned jobs = 1);

}  // namespace glintmend
