#include "core/jpeg/lossless/JpegBlockTransform.h"

#include <cmath>
#include <cstddef>
#include <cstring>

// A fused multiply-add rounds once where a multiply and an add round
// twice: the sums below must not be contracted (the build says
// -ffp-contract=off for this file; AVX-512 has fused instructions).

namespace glintmend {

namespace {

// The basis transposed: basis[u][x] at [x][u].
const TDctBasis& BasisByPosition() {
  static const TDctBasis transposed = [] {
    TDctBasis t{};
    for (std::size_t u = 0; u < 8; ++u)
      for (std::size_t x = 0; x < 8; ++x) t[x][u] = DctBasis()[u][x];
    return t;
  }();
  return transposed;
}

// out[a] = sum over b ascending of rows[b] * factors[a * 8 + b], for eight
// rows of eight doubles, TVector holding a part of a row. Each element
// rounds as a lone double does, whatever the vector's width.
template <class TVector>
[[gnu::always_inline]] inline void CombineIn(const double* rows, const double* factors, double* out) {
  constexpr std::size_t kWidth = sizeof(TVector) / sizeof(double), kParts = 8 / kWidth;
  for (std::size_t a = 0; a < 8; ++a) {
    TVector sum[kParts] = {};
    for (std::size_t b = 0; b < 8; ++b) {
      const double f = factors[a * 8 + b];
      for (std::size_t i = 0; i < kParts; ++i) {
        TVector row;
        std::memcpy(&row, rows + b * 8 + i * kWidth, sizeof row);
        sum[i] += row * f;
      }
    }
    std::memcpy(out + a * 8, sum, sizeof sum);
  }
}

using TPair = double __attribute__((vector_size(16)));  // SSE2
using TQuad = double __attribute__((vector_size(32)));  // AVX2
using TOctet = double __attribute__((vector_size(64)));  // AVX-512

void CombinePairs(const double* rows, const double* factors, double* out) { CombineIn<TPair>(rows, factors, out); }

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void CombineQuads(const double* rows, const double* factors, double* out) {
  CombineIn<TQuad>(rows, factors, out);
}
__attribute__((target("avx512f"))) void CombineOctets(const double* rows, const double* factors, double* out) {
  CombineIn<TOctet>(rows, factors, out);
}
#endif

using TCombine = void (*)(const double*, const double*, double*);

TCombine PickCombine() {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx512f")) return CombineOctets;
  if (__builtin_cpu_supports("avx2")) return CombineQuads;
#endif
  return CombinePairs;
}

void Combine(const double* rows, const double* factors, double* out) {
  static const TCombine combine = PickCombine();
  combine(rows, factors, out);
}

}  // namespace

const TDctBasis& DctBasis() {
  static const TDctBasis basis = [] {
    TDctBasis b{};
    for (int u = 0; u < 8; ++u)
      for (int x = 0; x < 8; ++x)
        b[std::size_t(u)][std::size_t(x)] =
            (u == 0 ? std::sqrt(0.5) : 1.0) / 2.0 * std::cos((2 * x + 1) * u * M_PI / 16.0);
    return b;
  }();
  return basis;
}

TBlock ForwardDct(const TBlock& samples) {
  TBlock rows, out;
  Combine(BasisByPosition()[0].data(), samples.data(), rows.data());
  Combine(rows.data(), DctBasis()[0].data(), out.data());
  return out;
}

TBlock InverseDct(const TBlock& coefficients) {
  TBlock columns, out;
  Combine(DctBasis()[0].data(), coefficients.data(), columns.data());
  Combine(columns.data(), BasisByPosition()[0].data(), out.data());
  return out;
}

}  // namespace glintmend
