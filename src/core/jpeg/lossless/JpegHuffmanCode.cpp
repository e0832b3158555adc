/*
 * Builds one Huffman table's decoding and encoding forms, and the optimal table for counted
 * symbols. Assign derives canonical codes from the length counts, then fills a 9-bit lookup for
 * short codes, per-length limits for DecodeLong, per-symbol codes for encoding and an AC table
 * that decodes a symbol with its value bits. PrepareReadingPast decodes through those tables, so
 * it must follow Assign.
 */
#include "core/jpeg/lossless/JpegHuffmanCode.h"

#include <algorithm>

namespace glintmend {

bool THuffmanCode::Assign(const JHUFF_TBL& table) {
  lookup_.fill(0);
  codes_.fill(0);
  sizes_.fill(0);
  std::array<std::uint8_t, 257> huffSize{};
  std::array<std::uint32_t, 257> huffCode{};
  int count = 0;
  for (int length = 1; length <= 16; ++length) {
    const int n = table.bits[length];
    // At most 256 codes, as many as huffval holds.
    if (count + n > 256) return false;
    for (int i = 0; i < n; ++i) huffSize[std::size_t(count++)] = std::uint8_t(length);
  }
  // Canonical codes, length by length; like libjpeg, no code may reach
  // the all-ones pattern of its length.
  std::uint32_t code = 0;
  // Codes start at zero at the shortest length present; each length without codes only shifts the
  // code left.
  int size = huffSize[0];
  for (int p = 0; p < count;) {
    while (p < count && huffSize[std::size_t(p)] == size) huffCode[std::size_t(p++)] = code++;
    // Example: bits[1] = 2 gives codes 0 and 1, then code 2 reaches 1 << 1, so the table is
    // refused.
    if (code >= (1u << size)) return false;
    code <<= 1;
    ++size;
  }
  int p = 0;
  for (int length = 1; length <= 16; ++length) {
    const int n = table.bits[length];
    if (n == 0) {
      maxCode_[std::size_t(length)] = -1;
      continue;
    }
    // Code plus this offset indexes values_: the first symbol of this length is at p and has code
    // huffCode[p].
    valueOffset_[std::size_t(length)] = p - std::int32_t(huffCode[std::size_t(p)]);
    p += n;
    // Codes of one length are consecutive, so a code up to the last one of its length is one of
    // them.
    maxCode_[std::size_t(length)] = std::int32_t(huffCode[std::size_t(p - 1)]);
  }
  for (int i = 0; i < count; ++i) {
    const std::uint8_t symbol = table.huffval[i];
    values_[std::size_t(i)] = symbol;
    const int length = huffSize[std::size_t(i)];
    if (!sizes_[symbol]) {  // a symbol listed twice keeps its first code
      sizes_[symbol] = std::uint8_t(length);
      codes_[symbol] = std::uint16_t(huffCode[std::size_t(i)]);
    }
    if (length <= kLookBits) {
      // Each short code fills every 9-bit pattern it begins: code 01 of length 2 fills entries 128
      // to 255.
      const std::uint32_t first = huffCode[std::size_t(i)] << (kLookBits - length);
      for (std::uint32_t k = 0; k < (1u << (kLookBits - length)); ++k)
        lookup_[first + k] = std::uint16_t(length << 8 | symbol);
    }
  }
  // Symbols with their value bits short enough to read in one look.
  fast_.fill(0);
  for (std::uint32_t prefix = 0; prefix < (1u << kFastBits); ++prefix) {
    const TDecoded d = Decode(prefix << (32 - kFastBits));
    const int run = d.symbol >> 4, size = d.symbol & 15;
    // Prefixes that start no code, or whose code and value bits overrun 10 bits, stay 0.
    if (!d.length || d.length + size > kFastBits) continue;
    if (size == 0) {
      if (run == 0) fast_[prefix] = kEndOfBlock | d.length;
      else if (run == 15) fast_[prefix] = kSixteenZeros | d.length;
      continue;  // other zero-size symbols are no AC codes
    }
    const std::uint32_t bits = (prefix >> (kFastBits - d.length - size)) & ((1u << size) - 1);
    // JPEG's sign rule: value bits starting with 0 are negative, so size 3 with 010 gives 2 - 8 +
    // 1 = -5 and 110 gives 6.
    const int value = bits < (1u << (size - 1)) ? int(bits) - (1 << size) + 1 : int(bits);
    fast_[prefix] = std::int32_t(std::uint32_t(value) << 16 | std::uint32_t(run) << 8 | std::uint32_t(d.length + size));
  }
  // Every prefix goes the long way until PrepareReadingPast fills skip_.
  skip_.fill(std::uint16_t(kSkipNone << 8));
  return true;
}

void THuffmanCode::PrepareReadingPast() {
  // Runs of symbols read in one look.
  for (std::uint32_t prefix = 0; prefix < (1u << kSkipBits); ++prefix) {
    int used = 0, advance = 0;
    bool end = false;
    while (!end) {
      // Bits beyond the 13 looked at are zeros here, hence the limit on the code's length.
      const TDecoded d = Decode(prefix << (32 - kSkipBits) << used);
      const int run = d.symbol >> 4, size = d.symbol & 15;
      // A code of baseline AC coding that lies within the bits looked at,
      // and after the first symbol its value bits too.
      if (!d.length || d.length > std::min(kFastBits, kSkipBits - used) || size > kBaselineAcBits ||
          (size == 0 && run != 0 && run != 15) || (used && used + d.length + size > kSkipBits))
        break;
      // End of block counts one position, sixteen zeros (0xF0) sixteen, and a value its run plus
      // itself.
      const int step = d.symbol == 0x00 ? 1 : size ? run + 1 : 16;
      // No chain covers more than 64 positions, so the advance fits bits 8 to 14.
      if (advance + step > 64) break;
      used += d.length + size;
      advance += step;
      end = d.symbol == 0x00;
      if (used >= kSkipBits) break;
    }
    // used is at most 20, a 10-bit code with 10 value bits; a prefix opening with a 4-bit
    // end-of-block code gives kSkipEnd | 1 << 8 | 4.
    skip_[prefix] = used ? std::uint16_t((end ? kSkipEnd : 0) | advance << 8 | used) : std::uint16_t(kSkipNone << 8);
  }
}

THuffmanCode::TDecoded THuffmanCode::DecodeLong(std::uint32_t bits) const {
  for (int length = kLookBits + 1; length <= 16; ++length) {
    const std::int32_t code = std::int32_t(bits >> (32 - length));
    // -1 for a length with no codes rejects every code of it.
    if (code <= maxCode_[std::size_t(length)])
      return {values_[std::size_t(code + valueOffset_[std::size_t(length)])], std::uint8_t(length)};
  }
  return {};
}

JHUFF_TBL OptimalHuffmanTable(const std::array<long, 257>& counts) {
  // Huffman's construction as libjpeg does it: one code point more (the
  // symbol 256) keeps every code from being all ones.
  constexpr int kMaxLength = 32;
  std::array<long, 257> frequency = counts;
  frequency[256] = 1;
  std::array<int, 257> codeSize{}, others{};
  others.fill(-1);
  for (;;) {
    int c1 = -1, c2 = -1;
    long v = 1000000000L;
    for (int i = 0; i <= 256; ++i)
      if (frequency[std::size_t(i)] && frequency[std::size_t(i)] <= v) v = frequency[std::size_t(c1 = i)];
    v = 1000000000L;
    for (int i = 0; i <= 256; ++i)
      if (frequency[std::size_t(i)] && frequency[std::size_t(i)] <= v && i != c1) v = frequency[std::size_t(c2 = i)];
    // One tree is left.
    if (c2 < 0) break;
    frequency[std::size_t(c1)] += frequency[std::size_t(c2)];
    frequency[std::size_t(c2)] = 0;
    ++codeSize[std::size_t(c1)];
    while (others[std::size_t(c1)] >= 0) ++codeSize[std::size_t(c1 = others[std::size_t(c1)])];
    others[std::size_t(c1)] = c2;
    ++codeSize[std::size_t(c2)];
    while (others[std::size_t(c2)] >= 0) ++codeSize[std::size_t(c2 = others[std::size_t(c2)])];
  }
  std::array<int, kMaxLength + 1> bits{};
  for (int i = 0; i <= 256; ++i)
    if (codeSize[std::size_t(i)]) ++bits[std::size_t(std::min(codeSize[std::size_t(i)], kMaxLength))];
  // Codes longer than 16 bits moved up, as the standard's Annex K shows.
  int i = kMaxLength;
  for (; i > 16; --i)
    while (bits[std::size_t(i)] > 0) {
      // Two codes at length i share a prefix: one moves up to i - 1, the other pairs with a code
      // taken from shorter length j, which becomes two at j + 1; two at 17 and one at 15 become
      // three at 16.
      int j = i - 2;
      while (bits[std::size_t(j)] == 0) --j;
      bits[std::size_t(i)] -= 2;
      ++bits[std::size_t(i - 1)];
      bits[std::size_t(j + 1)] += 2;
      --bits[std::size_t(j)];
    }
  while (bits[std::size_t(i)] == 0) --i;
  --bits[std::size_t(i)];  // the extra code point
  JHUFF_TBL table{};
  for (int length = 1; length <= 16; ++length) table.bits[length] = UINT8(bits[std::size_t(length)]);
  int p = 0;
  // Symbols listed by code length, then by value, the order in which Assign hands out canonical
  // codes.
  for (int length = 1; length <= kMaxLength; ++length)
    for (int symbol = 0; symbol <= 255; ++symbol)
      if (codeSize[std::size_t(symbol)] == length) table.huffval[p++] = UINT8(symbol);
  return table;
}

}  // namespace glintmend
