#include "core/pixels/LargeArray.h"

#include <sys/mman.h>

#include <cstdlib>

namespace glintmend {

namespace {

// Below this the heap serves: a mapping of its own is not worth two system
// calls.
constexpr std::size_t kMapFrom = std::size_t(1) << 20;

// Pages mapped and zeroed up front, in one call. Not huge pages: on a
// virtual machine a fresh huge page now and then takes a tenth of a second
// to be had, far more than the faults it saves.
#ifdef MAP_POPULATE
constexpr int kPopulate = MAP_POPULATE;
#else
constexpr int kPopulate = 0;
#endif

}  // namespace

void* AllocateZeroed(std::size_t bytes) {
  if (bytes < kMapFrom) return std::calloc(bytes ? bytes : 1, 1);
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | kPopulate, -1, 0);
  return memory == MAP_FAILED ? nullptr : memory;
}

void FreeZeroed(void* memory, std::size_t bytes) noexcept {
  if (!memory) return;
  if (bytes < kMapFrom) std::free(memory);
  else ::munmap(memory, bytes);
}

}  // namespace glintmend
