/*
 * Turns a stuffed interval into plain data bytes, with a record of where bytes were dropped, and
 * copies bit ranges of that data into a writer that stuffs again.
 */
#include "core/jpeg/JpegEntropyBits.h"

#include <algorithm>

namespace glintmend {

void TEntropyData::Assign(std::span<const std::uint8_t> stuffed) {
  // Every byte is written below: no need to clear a large buffer first.
  if (capacity_ < stuffed.size() + kPadding) {
    capacity_ = stuffed.size() + kPadding;
    bytes_.reset(new std::uint8_t[capacity_]);
  }
  dropped_.clear();
  std::size_t in = 0, out = 0;
  while (in < stuffed.size()) {
    const void* found = std::memchr(stuffed.data() + in, 0xFF, stuffed.size() - in);
    const std::size_t next = found ? std::size_t(static_cast<const std::uint8_t*>(found) - stuffed.data())
                                   : stuffed.size();
    std::memcpy(bytes_.get() + out, stuffed.data() + in, next - in);
    out += next - in;
    if (next == stuffed.size()) break;
    bytes_[out++] = 0xFF;
    in = next + 1;
    while (in < stuffed.size() && stuffed[in] == 0xFF) ++in;  // fill bytes
    if (in < stuffed.size() && stuffed[in] == 0x00) ++in;
    // Example: FF FF 00 12 gives the data FF 12, and the entry (1, 2) records that two stuffed
    // bytes were dropped before data byte 1; the counts are running totals.
    dropped_.push_back({out, in - out});
  }
  size_ = out;
  std::memset(bytes_.get() + out, 0, kPadding);
}

std::size_t TEntropyData::StuffedOffset(std::size_t index) const {
  auto it = std::upper_bound(dropped_.begin(), dropped_.end(), index,
                             [](std::size_t i, const std::pair<std::size_t, std::size_t>& d) { return i < d.first; });
  // Because the counts are running totals, the last entry at or before index gives the whole
  // shift: in the example, data byte 1 starts at stuffed offset 3.
  return it == dropped_.begin() ? index : index + std::prev(it)->second;
}

void TBitWriter::Copy(const TEntropyData& data, std::size_t from, std::size_t to) {
  if (from >= to) return;
  const std::uint8_t* bytes = data.Bytes();
  // Up to the next whole byte of the data.
  if (from % 8) {
    // For from 3 and to 20, head is 5 bits, the low 5 bits of byte 0, taken with a shift of 0.
    const int head = int(std::min<std::size_t>(8 - from % 8, to - from));
    const int shift = int(8 - from % 8) - head;
    Put(std::uint32_t(bytes[from / 8] >> shift), head);
    from += std::size_t(head);
  }
  // Whole bytes, each split over two output bytes unless aligned.
  const std::size_t first = from / 8, last = to / 8;
  out_.reserve(out_.size() + 2 * (last - first) + 8);
  for (std::size_t i = first; i < last; ++i) {
    // Each whole byte goes through the same buffer as Put, behind the pending bits, and one byte
    // is emitted per step.
    buffer_ = (buffer_ << 8) | bytes[i];
    Emit(std::uint8_t(buffer_ >> pending_));
    buffer_ &= (1u << pending_) - 1;
  }
  if (to % 8) Put(std::uint32_t(bytes[last] >> (8 - to % 8)), int(to % 8));
}

}  // namespace glintmend
