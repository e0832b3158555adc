/*
 * Streams a BMP into a new output file one batch of rows at a time. Start writes the headers and
 * fixes the row layout, each Rows call writes its rows at their final bottom-up offset, and Finish
 * or TakeFile require every row to have arrived. Calls must come in that order. A call before
 * Start, rows past the height, or finishing early fails with EWriteError carrying EINVAL.
 */
#include "core/bmp/BmpRowWriter.h"

#include <sys/uio.h>

#include <utility>

#include "core/bmp/BmpWriter.h"
#include "core/base/Errors.h"

namespace glintmend {

TBmpRowWriter::TBmpRowWriter(std::string candidate, bool nameWhenFinished)
    : candidate_(std::move(candidate)), nameWhenFinished_(nameWhenFinished) {}

TBmpRowWriter::~TBmpRowWriter() = default;

// Before Start there is no file, so the candidate name is reported.
const std::string& TBmpRowWriter::Path() const noexcept { return file_ ? file_->Path() : candidate_; }

void TBmpRowWriter::Start(const TBitmap& format, int width, int height) {
  // The headers are built before the file is created, so the file is only created once its header
  // bytes exist.
  const std::vector<std::uint8_t> headers = BmpHeaders(format, width, height);
  file_.emplace(TOutputFile::CreateNew(candidate_));
  height_ = height;
  offBits_ = headers.size();
  stride_ = TBitmap::StrideFor(width, format.BitsPerPixel());
  used_ = TBitmap::UsedBytesFor(width, format.BitsPerPixel());
  file_->Write(headers.data(), headers.size());
}

void TBmpRowWriter::Rows(const TBitmap& rows, int first, int count) {
  if (!file_ || next_ + count > height_) throw EWriteError(Path(), EINVAL);
  // The rows lie in the file in reverse order, one after the other: one
  // write from the lowest of them up. The raster's own padding is not
  // trusted to be zero.
  static constexpr std::uint8_t kZeros[4] = {};
  std::vector<struct iovec> pieces;
  pieces.reserve(std::size_t(count) * 2);
  for (int i = count - 1; i >= 0; --i) {
    pieces.push_back({const_cast<std::uint8_t*>(rows.ScanLine(first + i)), used_});
    if (used_ < stride_) pieces.push_back({const_cast<std::uint8_t*>(kZeros), stride_ - used_});
  }
  // Rows arrive top-down. With height 10, next_ 0 and count 3, rows 0 to 2 arrive: lowest is 2,
  // which sits 10-1-2 = 7 strides after offBits_. The reversed pieces then fill file rows for 2, 1
  // and 0 upward from there.
  const int lowest = next_ + count - 1;
  file_->WriteGatherAt(offBits_ + std::uint64_t(height_ - 1 - lowest) * stride_, pieces.data(), pieces.size());
  next_ += count;
}

void TBmpRowWriter::Finish() {
  if (!file_ || next_ != height_) throw EWriteError(Path(), EINVAL);
  // When naming is deferred, the finished file stays unnamed for TakeFile.
  if (nameWhenFinished_) file_->Commit();
}

TOutputFile TBmpRowWriter::TakeFile() {
  if (!file_ || next_ != height_) throw EWriteError(Path(), EINVAL);
  // Moving the file out and resetting file_ leaves the writer without a file, so any later call
  // fails the file_ check.
  TOutputFile file = std::move(*file_);
  file_.reset();
  return file;
}

}  // namespace glintmend
