#pragma once
// Loops over plain arrays run in the widest lanes the processor has: the
// compiler makes an AVX2 copy of the function beside the baseline one and
// the loader picks one for the machine. Elsewhere, the baseline alone.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define GLINTMEND_WIDE_LANES __attribute__((target_clones("avx2", "default")))
#else
#define GLINTMEND_WIDE_LANES
#endif
