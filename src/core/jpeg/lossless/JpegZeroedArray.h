#pragma once
// An array of zeros whose memory is taken only where it is written: a
// large calloc maps zero pages on first touch, where a vector would write
// every zero (and fault every page in) up front. The progressive scans keep
// a few bytes per block of the picture in them, and a file with restart
// markers reads only the intervals near the spots.
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include "core/base/Errors.h"

namespace glintmend {

template <class T>
class TZeroedArray {
  static_assert(std::is_trivial_v<T>, "all bits zero must be a value of T");

 public:
  TZeroedArray() = default;
  explicit TZeroedArray(std::size_t size) : size_(size) {
    if (size == 0) return;
    data_.reset(static_cast<T*>(std::calloc(size, sizeof(T))));
    if (!data_) throw EOSError(ENOMEM);
  }

  std::size_t size() const { return size_; }
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  T& operator[](std::size_t i) { return data_.get()[i]; }
  const T& operator[](std::size_t i) const { return data_.get()[i]; }

 private:
  struct TFree {
    void operator()(T* p) const { std::free(p); }
  };
  std::unique_ptr<T[], TFree> data_;
  std::size_t size_ = 0;
};

}  // namespace glintmend
