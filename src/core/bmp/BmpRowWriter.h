#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/files/OutputFile.h"
#include "core/pixels/RowSink.h"

namespace glintmend {

// Writes a BMP file from rows that come top-down, as a decoder makes them:
// the headers first, then each row straight to its place, since a BMP
// keeps its rows bottom-up and every row's offset is known from the start.
// The file holds WriteBmp's bytes for the same raster.
//
// Start creates the file as a new output (TOutputFile::CreateNew from the
// candidate name: EFCreateError) and Finish commits it, or, when it is not
// to be named yet, leaves it to TakeFile; writes fail with EWriteError. A
// file that was started but never finished (a write failed, or the caller
// gave up on the image) is dropped: nothing half-written is ever named.
class TBmpRowWriter final : public TRowSink {
 public:
  explicit TBmpRowWriter(std::string candidate, bool nameWhenFinished = true);
  TBmpRowWriter(const TBmpRowWriter&) = delete;
  TBmpRowWriter& operator=(const TBmpRowWriter&) = delete;
  ~TBmpRowWriter() override;

  void Start(const TBitmap& format, int width, int height) override;
  void Rows(const TBitmap& rows, int first, int count) override;
  void Finish() override;

  // The output's name once started: the candidate, or the next free one.
  const std::string& Path() const noexcept;
  // The finished file, still unnamed (nameWhenFinished false).
  TOutputFile TakeFile();

 private:
  std::string candidate_;
  bool nameWhenFinished_;
  std::optional<TOutputFile> file_;
  int height_ = 0;
  int next_ = 0;  // the next row to come
  std::uint64_t offBits_ = 0;
  std::size_t stride_ = 0;
  std::size_t used_ = 0;  // pixel bytes of a row; the rest is zero padding
};

}  // namespace glintmend
