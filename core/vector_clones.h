#pragma once
// Marks a function whose loops get a copy for x86-64 processors with AVX2 beside the portable
// one, chosen at load time. AVX2 alone, without fused multiply-adds: both copies round every
// step alike, so their results are the same to the bit.
#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define FX_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef FX_AVX2_CLONES
#define FX_AVX2_CLONES
#endif
