#pragma once
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace glintmend {

// Zeroed memory for a large array, its pages mapped in one system call
// rather than a fault each at first touch; small sizes from the heap.
// nullptr when it cannot be had. Free with FreeZeroed and the same size.
void* AllocateZeroed(std::size_t bytes);
void FreeZeroed(void* memory, std::size_t bytes) noexcept;

// A fixed-size array of plain values, zeroed (AllocateZeroed): tens of
// megabytes cost one system call instead of a page fault per 4 KiB, and are
// not zeroed a second time as a std::vector's would be.
template <typename T>
class TLargeArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  TLargeArray() = default;
  explicit TLargeArray(std::size_t size) : size_(size) {
    if (size > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
    data_ = static_cast<T*>(AllocateZeroed(size * sizeof(T)));
    if (!data_) throw std::bad_alloc();
  }
  TLargeArray(const TLargeArray& other) : TLargeArray(other.size_) {
    if (size_ > 0) std::memcpy(data_, other.data_, size_ * sizeof(T));
  }
  TLargeArray(TLargeArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)) {}
  TLargeArray& operator=(TLargeArray other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  ~TLargeArray() { FreeZeroed(data_, size_ * sizeof(T)); }

  T* data() noexcept { return data_; }
  const T* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace glintmend
