#include "conversion/ParallelBatch.h"

#include <sched.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "conversion/StreamedConversion.h"
#include "core/bmp/BmpReader.h"
#include "core/bmp/BmpWriter.h"
#include "core/FileIO.h"
#include "core/Graphic.h"
#include "core/jpeg/JpegEncoder.h"
#include "core/OutputFile.h"
#include "core/OutputNames.h"
#include "core/Picture.h"

namespace glintmend {

unsigned AvailableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? unsigned(count) : 1;
}

namespace {

// Gathers streamed rows into a raster, for a BMP output written whole.
class TRasterRows final : public TRowSink {
 public:
  explicit TRasterRows(TBitmap& raster) : raster_(raster) {}
  void Start(const TBitmap& format, int width, int height) override {
    raster_.SetSize(width, height, format.BitsPerPixel(), TBitmap::TInit::Uninitialized);
    raster_.SetPalette(format.Palette());
    next_ = 0;
  }
  void Rows(const TBitmap& rows, int first, int count) override {
    for (int i = 0; i < count; ++i, ++next_)
      std::memcpy(raster_.MutableScanLine(next_), rows.ScanLine(first + i), raster_.Stride());
  }
  void Finish() override {}

 private:
  TBitmap& raster_;
  int next_ = 0;
};

// What a worker keeps from file to file.
struct TWorkerBuffers {
  TStreamBuffers stream;
  TPicture picture;
};

// One entry's results, waiting for their turn.
struct TSlot {
  bool skipped = false;
  TBitmap raster;                  // BMP output
  TByteBuffer encoded;             // JPEG output
  std::exception_ptr encodeError;  // a JPEG save failure to come
};

// True for a source that an earlier entry of this batch may write: outputs
// end in "_" and the extension, and a link may point at one.
bool MayBeAnOutput(const std::string& source, bool jpeg) {
  const std::string_view suffix = jpeg ? "_.jpg" : "_.bmp";
  if (source.size() >= suffix.size() && source.compare(source.size() - suffix.size(), suffix.size(), suffix) == 0)
    return true;
  struct stat st;
  return ::lstat(source.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The source read into the raster and repaired, as the picture loader and
// the copy into a raster would give it.
void LoadRepaired(const std::string& source, std::span<const TSpot> spots, TWorkerBuffers& buffers,
                  TBitmap& raster, const std::function<void()>& checkpoint) {
  if (StreamsFrom(source)) {
    ReadWholeFile(source, buffers.stream.source);
    TRasterRows rows(raster);
    const TByteBuffer& bytes = buffers.stream.source;
    if (std::exception_ptr error = StreamJpegRepair(bytes.data(), bytes.size(), spots, rows, buffers.stream.rows, checkpoint))
      std::rethrow_exception(error);
    return;
  }
  const TGraphicKind* kind = FindGraphicKind(source);
  if (kind && dynamic_cast<TBitmapGraphic*>(kind->create().get())) {
    ReadWholeFile(source, buffers.stream.source);
    ReadBmp(buffers.stream.source.data(), buffers.stream.source.size(), raster);
  } else {
    // Kinds that give no raster fail here with the loader's own errors.
    buffers.picture.LoadFromFile(source);
    buffers.picture.AssignTo(raster);
    buffers.picture.Clear();
  }
  RepairSpots(raster, spots);
}

}  // namespace

TBatchSettings TBatchSettings::Read(TConversionParameters& parameters) {
  TBatchSettings settings;
  settings.jpeg = SaveTypeFromIndex(parameters.SaveTypeIndex()) == TSaveType::Jpeg;
  settings.spots = SpotsToRepair(parameters);
  settings.quality = static_cast<std::uint8_t>(parameters.Q());
  return settings;
}

bool RunParallelBatch(const std::vector<std::string>& files, TConversionParameters& parameters,
                      TBatchObserver& observer, unsigned jobs, TWorkGate* gate) {
  if (files.empty()) return true;
  return RunParallelBatch(files, TBatchSettings::Read(parameters), observer, jobs, gate);
}

bool RunParallelBatch(const std::vector<std::string>& files, const TBatchSettings& settings,
                      TBatchObserver& observer, unsigned jobs, TWorkGate* gate) {
  if (files.empty()) return true;
  if (jobs == 0) jobs = 1;
  if (jobs > files.size()) jobs = unsigned(files.size());
  const bool jpeg = settings.jpeg;
  const std::vector<TSpot>& spots = settings.spots;
  const std::uint8_t quality = settings.quality;

  std::vector<TWorkerBuffers> workerBuffers(jobs);
  std::vector<TSlot> slots(std::size_t(jobs) + 1);

  TOrderedWork work;
  work.afterEarlier = [&](std::size_t entry) { return MayBeAnOutput(files[entry], jpeg); };
  work.prepare = [&](std::size_t entry, std::size_t slotIndex, unsigned worker,
                     const std::function<void()>& checkpoint) {
    TWorkerBuffers& buffers = workerBuffers[worker];
    TSlot& slot = slots[slotIndex];
    const std::string& source = files[entry];
    slot.skipped = !FileExists(source);
    slot.encodeError = nullptr;
    if (slot.skipped) return;
    if (jpeg && StreamsFrom(source)) {
      slot.encodeError = EncodeRepairedJpeg(source, spots, quality, buffers.stream, slot.encoded, checkpoint);
      return;
    }
    LoadRepaired(source, spots, buffers, slot.raster, checkpoint);
    if (!jpeg) return;
    // The JPEG object's encoding in the protected block: a failure here is
    // a JPEG save failure, reported when the output has its name.
    try {
      EncodeJpeg(slot.raster, quality, slot.encoded);
    } catch (const std::exception&) {
      slot.encodeError = std::current_exception();
    }
  };
  work.begin = [&](std::size_t entry) { observer.Progress(entry, files.size(), files[entry]); };
  work.commit = [&](std::size_t entry, std::size_t slotIndex, std::exception_ptr prepareError) {
    if (prepareError) std::rethrow_exception(prepareError);
    TSlot& slot = slots[slotIndex];
    const std::string& source = files[entry];
    if (slot.skipped) {
      observer.Skipped(source);
    } else if (jpeg) {
      SaveJpegOutput(source, slot.encoded, slot.encodeError, observer);
    } else {
      TOutputFile file = TOutputFile::CreateNew(MakeBmpSaveName(source));
      WriteBmp(slot.raster, file);
      observer.Written(file.Path());
    }
  };
  return RunOrderedWork(files.size(), jobs, work, gate);
}

}  // namespace glintmend
