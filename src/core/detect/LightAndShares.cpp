#include "core/detect/LightAndShares.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/detect/WideLanes.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// GCC 12 takes the headers' deliberately undefined registers for
// uninitialised ones once their functions are inlined.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#define GLINTMEND_VBMI_LANES 1
#endif

namespace glintmend {

namespace {

// The light of a 2 x 2 at mid grey, and the light below which colour
// counts less (it would be noise over the darkest ground).
constexpr int kMidGreySum = 4 * 4 * 128, kDarkSum = 4 * 4 * 16;

// A 2 x 2's colour as shares of its light, from its sums: shade and the
// grain of a tinted ground (brighter and darker in one hue) leave it flat.
// In the units of the halved 2 x 2 sum at mid grey, rounded half away from
// zero (lround is a call; this stays in plain lanes).
inline std::int16_t Share(int colourSum, int lightSum) {
  const float perLight = float(kMidGreySum / 2) / float(lightSum + kDarkSum);
  const float v = float(4 * colourSum - lightSum) * perLight;
  return std::int16_t(v + (v < 0 ? -0.5f : 0.5f));
}

inline std::int16_t Light(const std::uint8_t* bgr) { return std::int16_t(bgr[0] + 2 * bgr[1] + bgr[2]); }

// An odd width's last column, taken twice.
void LastColumn(const std::uint8_t* top, const std::uint8_t* bottom, int width, std::int16_t* light0,
                std::int16_t* light1, std::int16_t* blue, std::int16_t* red) {
  const int a = width - 1, pairs = width / 2;
  const std::uint8_t *p = top + 3 * a, *q = bottom + 3 * a;
  light0[a] = Light(p), light1[a] = Light(q);
  const int lightSum = 2 * (light0[a] + light1[a]);
  blue[pairs] = Share(2 * (p[0] + q[0]), lightSum);
  red[pairs] = Share(2 * (p[2] + q[2]), lightSum);
}

// A row of B, G, R bytes as light, blue and red, one value each per pixel,
// so what follows runs in plain lanes. Vectorises.
GLINTMEND_WIDE_LANES void UnpackRow(const std::uint8_t* __restrict bgr, int width, std::int16_t* __restrict light,
                                    std::int16_t* __restrict blue, std::int16_t* __restrict red) {
  for (int x = 0; x < width; ++x) {
    const std::int16_t b = bgr[3 * x], g = bgr[3 * x + 1], r = bgr[3 * x + 2];
    light[x] = std::int16_t(b + 2 * g + r);
    blue[x] = b, red[x] = r;
  }
}

// Each 2 x 2's blue and red as shares of its light, from two unpacked rows.
GLINTMEND_WIDE_LANES void SharesOfPairs(const std::int16_t* __restrict l0, const std::int16_t* __restrict l1,
                                        const std::int16_t* __restrict b0, const std::int16_t* __restrict b1,
                                        const std::int16_t* __restrict r0, const std::int16_t* __restrict r1,
                                        int pairs, std::int16_t* __restrict blue, std::int16_t* __restrict red) {
  for (int x = 0; x < pairs; ++x) {
    const int light = l0[2 * x] + l0[2 * x + 1] + l1[2 * x] + l1[2 * x + 1];
    blue[x] = Share(b0[2 * x] + b0[2 * x + 1] + b1[2 * x] + b1[2 * x + 1], light);
    red[x] = Share(r0[2 * x] + r0[2 * x + 1] + r1[2 * x] + r1[2 * x + 1], light);
  }
}

#if GLINTMEND_VBMI_LANES
#define GLINTMEND_VBMI gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi")

// Byte 2i of a 16-bit lane takes byte 3i + channel of a row's 96 bytes of
// 32 pixels (the shuffle reads two registers: bytes 0 to 63, then 64 to
// 127); byte 2i + 1 is zeroed by the mask.
constexpr auto kTakes = [] {
  std::array<std::array<std::uint8_t, 64>, 3> takes{};
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 64; ++i) takes[std::size_t(c)][std::size_t(i)] = std::uint8_t(3 * (i / 2) + c);
  return takes;
}();
constexpr __mmask64 kLowBytes = 0x5555555555555555ull;

struct TLanes {
  __m512i light, blue, red;  // 32 pixels' values in 16-bit lanes
};

// 32 pixels of a row (fewer: the masks say which bytes are read).
[[GLINTMEND_VBMI, gnu::always_inline]] inline TLanes Unpack(const std::uint8_t* bgr, __mmask64 first,
                                                             __mmask64 second) {
  const __m512i a = _mm512_maskz_loadu_epi8(first, bgr), b = _mm512_maskz_loadu_epi8(second, bgr + 64);
  const __m512i blue = _mm512_maskz_permutex2var_epi8(kLowBytes, a, _mm512_loadu_si512(kTakes[0].data()), b);
  const __m512i green = _mm512_maskz_permutex2var_epi8(kLowBytes, a, _mm512_loadu_si512(kTakes[1].data()), b);
  const __m512i red = _mm512_maskz_permutex2var_epi8(kLowBytes, a, _mm512_loadu_si512(kTakes[2].data()), b);
  return {_mm512_add_epi16(_mm512_add_epi16(blue, red), _mm512_add_epi16(green, green)), blue, red};
}

// Share() in 32-bit lanes, its float operations in the same order, each
// rounded alike (no fused multiply-add), so the same values come out.
[[GLINTMEND_VBMI, gnu::always_inline]] inline __m256i Shares(__m512i colourSum, __m512i lightSum, __m512 perLight) {
  const __m512i difference = _mm512_sub_epi32(_mm512_slli_epi32(colourSum, 2), lightSum);
  const __m512 v = _mm512_mul_ps(_mm512_cvtepi32_ps(difference), perLight);
  const __mmask16 negative = _mm512_cmp_ps_mask(v, _mm512_setzero_ps(), _CMP_LT_OQ);
  const __m512 half = _mm512_mask_blend_ps(negative, _mm512_set1_ps(0.5f), _mm512_set1_ps(-0.5f));
  return _mm512_cvtepi32_epi16(_mm512_cvttps_epi32(_mm512_add_ps(v, half)));
}

// 16 pairs of columns of both rows a step, in 64-byte lanes; the last
// step's reads and writes are masked to the row.
[[GLINTMEND_VBMI]] void PairsInVbmiLanes(const std::uint8_t* top, const std::uint8_t* bottom, int pairs,
                                         std::int16_t* light0, std::int16_t* light1, std::int16_t* blue,
                                         std::int16_t* red) {
  const __m512i ones = _mm512_set1_epi16(1), dark = _mm512_set1_epi32(kDarkSum);
  const __m512 midGrey = _mm512_set1_ps(float(kMidGreySum / 2));
  for (int x = 0; x < pairs; x += 16) {
    const int n = std::min(16, pairs - x);
    const int bytes = 6 * n;
    const __mmask64 first = bytes >= 64 ? ~__mmask64(0) : (__mmask64(1) << bytes) - 1;
    const __mmask64 second = bytes > 64 ? (__mmask64(1) << (bytes - 64)) - 1 : 0;
    const __mmask32 pixels = n == 16 ? ~__mmask32(0) : (__mmask32(1) << (2 * n)) - 1;
    const __mmask16 pairMask = __mmask16((1u << n) - 1);
    const TLanes t = Unpack(top + 6 * x, first, second), u = Unpack(bottom + 6 * x, first, second);
    _mm512_mask_storeu_epi16(light0 + 2 * x, pixels, t.light);
    _mm512_mask_storeu_epi16(light1 + 2 * x, pixels, u.light);
    // Each pair's sums in 32-bit lanes: the two rows added, then each two
    // neighbours.
    const __m512i lightSum = _mm512_madd_epi16(_mm512_add_epi16(t.light, u.light), ones);
    const __m512i blueSum = _mm512_madd_epi16(_mm512_add_epi16(t.blue, u.blue), ones);
    const __m512i redSum = _mm512_madd_epi16(_mm512_add_epi16(t.red, u.red), ones);
    const __m512 perLight = _mm512_div_ps(midGrey, _mm512_cvtepi32_ps(_mm512_add_epi32(lightSum, dark)));
    _mm256_mask_storeu_epi16(blue + x, pairMask, Shares(blueSum, lightSum, perLight));
    _mm256_mask_storeu_epi16(red + x, pairMask, Shares(redSum, lightSum, perLight));
  }
}

bool HasVbmi() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
  }();
  return has;
}
#endif

}  // namespace

void LightAndShares(const std::uint8_t* top, const std::uint8_t* bottom, int width, std::int16_t* light0,
                    std::int16_t* light1, std::int16_t* blue, std::int16_t* red) {
#if GLINTMEND_VBMI_LANES
  if (HasVbmi()) {
    PairsInVbmiLanes(top, bottom, width / 2, light0, light1, blue, red);
    if (width % 2) LastColumn(top, bottom, width, light0, light1, blue, red);
    return;
  }
#endif
  LightAndSharesPlain(top, bottom, width, light0, light1, blue, red);
}

void LightAndSharesPlain(const std::uint8_t* top, const std::uint8_t* bottom, int width, std::int16_t* light0,
                         std::int16_t* light1, std::int16_t* blue, std::int16_t* red) {
  // Each row's blue and red apart first, so both loops run in plain lanes.
  thread_local std::vector<std::int16_t> unpacked;
  unpacked.resize(4 * std::size_t(width));
  std::int16_t *b0 = unpacked.data(), *b1 = b0 + width, *r0 = b1 + width, *r1 = r0 + width;
  UnpackRow(top, width, light0, b0, r0);
  UnpackRow(bottom, width, light1, b1, r1);
  SharesOfPairs(light0, light1, b0, b1, r0, r1, width / 2, blue, red);
  if (width % 2) LastColumn(top, bottom, width, light0, light1, blue, red);
}

}  // namespace glintmend
