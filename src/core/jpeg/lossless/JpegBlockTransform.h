#pragma once
// The 8 x 8 DCT of the lossless repair's change step, in doubles: every
// output adds its terms in one fixed order, so that the result is the same
// to the bit on every machine, whatever vector width computes it.
#include <array>

namespace glintmend {

using TBlock = std::array<double, 64>;  // row by row
using TDctBasis = std::array<std::array<double, 8>, 8>;

// Basis of the 8-point DCT with JPEG's scaling: F(u) = sum f(x) * basis[u][x].
const TDctBasis& DctBasis();

// F[v][u] = sum over y of (sum over x of f[y][x] * basis[u][x]) * basis[v][y],
// each sum taken in ascending order.
TBlock ForwardDct(const TBlock& samples);

// f[y][x] = sum over v of (sum over u of F[v][u] * basis[u][x]) * basis[v][y],
// each sum taken in ascending order: the samples of a block of coefficients
// (scaled as samples).
TBlock InverseDct(const TBlock& coefficients);

}  // namespace glintmend
