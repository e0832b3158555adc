/*
 * Allocates the buffer's memory: from the heap below 2 MiB, otherwise as a private anonymous
 * mapping trimmed to start on a 2 MiB boundary and advised for huge pages. AllocateLarge reports
 * which kind it gave through `mapped`, and FreeLarge needs that flag back with a size that rounds
 * to the same length, so TByteBuffer keeps both with its pointer.
 */
#include "core/pixels/ByteBuffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace glintmend {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
// Below this the heap serves: a mapping of its own is not worth a system call.
constexpr std::size_t kMapFrom = kHugePage;

std::size_t RoundUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

}  // namespace

void* AllocateLarge(std::size_t bytes, bool& mapped) {
  mapped = false;
  // Zero bytes still get a one-byte block, so a null result from this branch means only that the
  // heap refused.
  if (bytes < kMapFrom) return std::calloc(bytes ? bytes : 1, 1);
  const std::size_t length = RoundUp(bytes, kHugePage);
  // Map one huge page more than asked, then cut the ends off so that the
  // array starts on a huge-page boundary.
  void* raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  // Example: with start 1 MiB past a boundary, 1 MiB is cut from the front and the other 1 MiB
  // from the back, leaving exactly `length` bytes; an aligned start cuts the whole spare page from
  // the back.
  const std::uintptr_t aligned = RoundUp(start, kHugePage);
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::size_t tail = kHugePage - (aligned - start);
  if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + length), tail);
  ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);  // a hint: failing is fine
  mapped = true;
  return reinterpret_cast<void*>(aligned);
}

void FreeLarge(void* memory, std::size_t bytes, bool mapped) noexcept {
  if (!memory) return;
  if (mapped) ::munmap(memory, RoundUp(bytes, kHugePage));
  else std::free(memory);
}

TByteBuffer::TByteBuffer(TByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

TByteBuffer& TByteBuffer::operator=(TByteBuffer&& other) noexcept {
  if (this != &other) {
    FreeLarge(data_, capacity_, mapped_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

TByteBuffer::~TByteBuffer() { FreeLarge(data_, capacity_, mapped_); }

void TByteBuffer::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  bool mapped = false;
  auto* memory = static_cast<std::uint8_t*>(AllocateLarge(capacity, mapped));
  if (!memory) throw std::bad_alloc();
  if (size_ > 0) std::memcpy(memory, data_, size_);
  FreeLarge(data_, capacity_, mapped_);
  data_ = memory;
  // The recorded capacity is the rounded mapping length, the size FreeLarge will unmap.
  capacity_ = mapped ? RoundUp(capacity, kHugePage) : capacity;
  mapped_ = mapped;
}

void TByteBuffer::resize(std::size_t size) {
  // Doubling keeps repeated small growth to a logarithmic number of copies.
  if (size > capacity_) reserve(std::max(size, capacity_ * 2));
  size_ = size;
}

}  // namespace glintmend
