#pragma once
#include <cstddef>
#include <cstdint>

namespace glintmend {

// A growable array of bytes whose new bytes are left as they are, for a
// file read into it or an encoder writing into it: each byte is touched
// once, by whoever fills it. Large arrays are mapped on their own and ask
// the system for huge pages, so that filling them costs a few page faults
// instead of one per 4 KiB. Kept from one file to the next, it is filled
// without any fault at all.
class TByteBuffer {
 public:
  TByteBuffer() = default;
  TByteBuffer(const TByteBuffer&) = delete;
  TByteBuffer& operator=(const TByteBuffer&) = delete;
  TByteBuffer(TByteBuffer&& other) noexcept;
  TByteBuffer& operator=(TByteBuffer&& other) noexcept;
  ~TByteBuffer();

  std::uint8_t* data() noexcept { return data_; }
  const std::uint8_t* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return capacity_; }
  bool empty() const noexcept { return size_ == 0; }

  // Keeps the first bytes up to the smaller size; bytes beyond the old size
  // are unspecified. Grows at least by doubling. std::bad_alloc when the
  // memory cannot be had (the buffer is then unchanged).
  void resize(std::size_t size);
  void reserve(std::size_t capacity);
  void clear() noexcept { size_ = 0; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool mapped_ = false;
};

// Memory for a large array, mapped on its own with huge pages asked for
// (madvise) where the system allows; zeroed, since fresh pages are. Small
// sizes come from the heap (zeroed too). nullptr when it cannot be had.
void* AllocateLarge(std::size_t bytes, bool& mapped);
void FreeLarge(void* memory, std::size_t bytes, bool mapped) noexcept;

}  // namespace glintmend
