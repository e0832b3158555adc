#pragma once
// A fixed array of zeros, large ones mapped fresh from the system: their
// pages come zeroed, so nothing clears them a second time, and with huge
// pages they cost a few page faults instead of one per 4 KiB.
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "core/pixels/ByteBuffer.h"

namespace glintmend {

template <class T>
class TZeroedArray {
  static_assert(std::is_trivial_v<T>, "zero bytes must make a T");

 public:
  TZeroedArray() = default;
  // std::bad_alloc when the memory cannot be had.
  explicit TZeroedArray(std::size_t size) : size_(size) {
    if (size > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
    data_ = static_cast<T*>(AllocateLarge(size * sizeof(T), mapped_));
    if (!data_ && size) throw std::bad_alloc();
  }
  TZeroedArray(TZeroedArray&& other) noexcept { Swap(other); }
  TZeroedArray& operator=(TZeroedArray&& other) noexcept {
    TZeroedArray(std::move(other)).Swap(*this);
    return *this;
  }
  ~TZeroedArray() {
    if (data_) FreeLarge(data_, size_ * sizeof(T), mapped_);
  }

  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  std::size_t size() const { return size_; }

 private:
  void Swap(TZeroedArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(mapped_, other.mapped_);
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
};

}  // namespace glintmend
