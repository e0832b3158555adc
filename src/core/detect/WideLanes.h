#pragma once
// Loops over plain arrays run in the widest lanes the processor has: the
// compiler makes AVX-512 and AVX2 copies of the function beside the
// baseline one and the loader picks one for the machine. Elsewhere, the
// baseline alone. The files that use it are built without fused
// multiply-adds (AVX-512 has them), so every copy rounds floats alike.
// GLINTMEND_AVX2_LANES stops at AVX2, for a loop measured slower in 64-byte
// lanes (its reads at many offsets of a row mostly straddle cache lines).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define GLINTMEND_WIDE_LANES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#define GLINTMEND_AVX2_LANES __attribute__((target_clones("avx2", "default")))
#else
#define GLINTMEND_WIDE_LANES
#define GLINTMEND_AVX2_LANES
#endif
