/*
 * Maps entropy-coded bytes to data bits and back. TEntropyData records where stuffing was dropped,
 * so StuffedOffset turns a data byte index into a file offset, and the reader and writer both go
 * through it. A rewrite runs Begin, then Put and Copy for the changed bits, then FinishInStep,
 * which hands back the rest of the source unchanged when the bit alignment matches.
 */
#include "core/jpeg/lossless/JpegEntropyBits.h"

#include <algorithm>

namespace glintmend {

TEntropyData::TEntropyData(std::span<const std::uint8_t> stuffed) : stuffed_(stuffed) {
  std::size_t dropped = 0;
  for (std::size_t in = 0; in < stuffed.size();) {
    const void* found = std::memchr(stuffed.data() + in, 0xFF, stuffed.size() - in);
    if (!found) break;
    const std::size_t ff = std::size_t(static_cast<const std::uint8_t*>(found) - stuffed.data());
    // Data index of the byte after this 0xFF; the 0xFF itself sits at data index ff - dropped.
    const std::size_t nextData = ff - dropped + 1;
    in = ff + 1;
    while (in < stuffed.size() && stuffed[in] == 0xFF) {  // fill bytes
      ++in;
      hasFill_ = true;
    }
    if (in < stuffed.size() && stuffed[in] == 0x00) ++in;
    // Stuffed offset minus data index from here on: 12 FF 00 34 gives (2, 1), so data byte 2
    // (0x34) lies at stuffed offset 3.
    dropped = in - nextData;
    dropped_.push_back({nextData, dropped});
  }
  size_ = stuffed.size() - dropped;
}

std::size_t TEntropyData::StuffedOffset(std::size_t index) const {
  auto it = std::upper_bound(dropped_.begin(), dropped_.end(), index,
                             [](std::size_t i, const std::pair<std::size_t, std::size_t>& d) { return i < d.first; });
  // upper_bound finds the first entry starting after index; the one before it holds the count in
  // force, and before any entry nothing was dropped.
  return it == dropped_.begin() ? index : index + std::prev(it)->second;
}

TBitReader::TBitReader(const TEntropyData& data, std::size_t position) {
  // Clamped to the data's end; any bits further on come from Fill as zeros.
  const std::size_t byte = std::min(position / 8, data.Size());
  state_.next = data.Stuffed().data() + data.StuffedOffset(byte);
  state_.end = data.Stuffed().data() + data.Stuffed().size();
  state_.loaded = byte;
  state_.Fill();
  Skip(int(position - byte * 8));
}

TBitReader::TState TBitReader::TState::FilledByBytes(TState s) {
  // Byte by byte until 57 to 64 bits are held; past the end it shifts in zero bytes and still
  // counts them in loaded, so Position runs on past the data.
  while (s.count <= 56) {
    std::uint64_t byte = 0;
    if (s.next < s.end) {
      byte = *s.next++;
      if (byte == 0xFF) {
        while (s.next < s.end && *s.next == 0xFF) ++s.next;
        if (s.next < s.end && *s.next == 0x00) ++s.next;
      }
    }
    s.buffer |= byte << (56 - s.count);
    s.count += 8;
    ++s.loaded;
  }
  return s;
}

void TBitWriter::PutWord() {
  pending_ -= 32;
  const std::uint32_t word = std::uint32_t(buffer_ >> pending_);
  buffer_ &= (std::uint64_t(1) << pending_) - 1;
  const std::uint32_t inverted = ~word;
  // A byte of word is 0xFF exactly when that byte of ~word is zero, which this zero-byte test
  // detects.
  if (((inverted - 0x01010101u) & ~inverted & 0x80808080u) == 0) {  // no byte is 0xFF
    const std::uint32_t stored = __builtin_bswap32(word);
    const std::size_t size = out_.size();
    out_.resize(size + 4);
    std::memcpy(out_.data() + size, &stored, 4);
    return;
  }
  for (int shift = 24; shift >= 0; shift -= 8) PutByte(std::uint8_t(word >> shift));
}

void TBitWriter::Copy(const TEntropyData& data, std::size_t from, std::size_t to) {
  // Leaves 0 to 7 bits pending, which every step below assumes.
  Flush();
  if (from >= to) return;
  // Up to the next whole byte of the data.
  if (from % 8) {
    const int head = int(std::min<std::size_t>(8 - from % 8, to - from));
    // Example: from = 13, to = 15 gives head 2 and shift 1, so Put keeps bits 5 and 6 of data byte
    // 1, first bit highest.
    const int shift = int(8 - from % 8) - head;
    Put(std::uint32_t(data.Byte(from / 8) >> shift), head);
    Flush();
    from += std::size_t(head);
    if (from == to) return;  // within one byte: the tail below would add its bits again
  }
  // Whole bytes, read past their stuffing, each split over two output
  // bytes unless in step, and stuffed again.
  const std::size_t first = from / 8, last = to / 8;
  if (last > first) {
    const std::size_t start = out_.size();
    // Room for the worst case of every output byte being 0xFF and stuffed; trimmed to what was
    // written.
    out_.resize(start + 2 * (last - first));
    std::uint8_t* o = out_.data() + start;
    const std::uint8_t* in = data.Stuffed().data() + data.StuffedOffset(first);
    const std::uint8_t* const inEnd = data.Stuffed().data() + data.Stuffed().size();
    for (std::size_t i = first; i < last;) {
      // Eight bytes at a time where neither they nor what they become hold 0xFF.
      if (last - i >= 8 && inEnd - in >= 8) {
        std::uint64_t word;
        std::memcpy(&word, in, 8);
        if (!TBitReader::HasFF(word)) {
          word = __builtin_bswap64(word);
          // Pending bits go above the word's top bits; with none pending the word goes as it is,
          // since a shift by 64 is undefined.
          const std::uint64_t shifted =
              pending_ ? (std::uint64_t(buffer_) << (64 - pending_)) | (word >> pending_) : word;
          const std::uint64_t stored = __builtin_bswap64(shifted);
          if (!TBitReader::HasFF(stored)) {
            std::memcpy(o, &stored, 8);
            o += 8;
            in += 8;
            i += 8;
            buffer_ = word & ((1ull << pending_) - 1);
            continue;
          }
        }
      }
      const std::uint8_t byte = *in++;
      if (byte == 0xFF) {
        while (*in == 0xFF) ++in;
        if (*in == 0x00) ++in;
      }
      buffer_ = (buffer_ << 8) | byte;
      // Example: 101 pending and byte 0xC3 give 10111000 (0xB8) out, with 011 still pending.
      const std::uint8_t outByte = std::uint8_t(buffer_ >> pending_);
      *o++ = outByte;
      if (outByte == 0xFF) *o++ = 0x00;
      buffer_ &= (1u << pending_) - 1;
      ++i;
    }
    out_.resize(std::size_t(o - out_.data()));
  }
  if (to % 8) Put(std::uint32_t(data.Byte(last) >> (8 - to % 8)), int(to % 8));
  Flush();
}

void TBitWriter::Begin(const TEntropyData& data, std::size_t position) {
  const std::span<const std::uint8_t> stuffed = data.Stuffed();
  out_.insert(out_.end(), stuffed.begin(), stuffed.begin() + std::ptrdiff_t(data.StuffedOffset(position / 8)));
  if (position % 8) Put(data.Byte(position / 8) >> (8 - position % 8), int(position % 8));
  Flush();
}

bool TBitWriter::FinishInStep(const TEntropyData& data, std::size_t position) {
  Flush();
  // The source's remaining bytes line up only if the output is the same number of bits into its
  // current byte.
  if (pending_ != int(position % 8)) return false;
  // Example: position 21 needs 5 pending; the low 3 bits of data byte 2 complete the byte, and
  // copying resumes at data byte 3.
  if (position % 8) Put(data.Byte(position / 8), int(8 - position % 8));
  Flush();
  const std::span<const std::uint8_t> stuffed = data.Stuffed();
  out_.insert(out_.end(), stuffed.begin() + std::ptrdiff_t(data.StuffedOffset((position + 7) / 8)), stuffed.end());
  return true;
}

}  // namespace glintmend
