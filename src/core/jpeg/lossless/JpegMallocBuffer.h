#pragma once
#include <cstdlib>

namespace glintmend {

// The output of libjpeg's memory destination (jpeg_mem_dest), which it
// allocates and grows with malloc; freed with the object, also when libjpeg
// failed half way.
struct TMallocBuffer {
  unsigned char* data = nullptr;
  unsigned long size = 0;
  TMallocBuffer() = default;
  TMallocBuffer(const TMallocBuffer&) = delete;
  TMallocBuffer& operator=(const TMallocBuffer&) = delete;
  ~TMallocBuffer() { std::free(data); }
  void Reset() {
    std::free(data);
    data = nullptr;
    size = 0;
  }
};

}  // namespace glintmend
