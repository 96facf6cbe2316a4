#pragma once
// Marks a function whose loops get copies for x86-64 processors with AVX-512 and with AVX2 beside
// the portable one, chosen at load time. AVX-512 carries fused multiply-adds of its own, so
// products are never fused into sums here: every copy rounds every step alike, and their results
// are the same to the bit.
#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
// clang has no optimize attribute, and fuses the products of one expression by default where
// the processor can: contraction is turned off for the rest of the file that marks its loops.
#if defined(__clang__)
#pragma clang fp contract(off)
#define FX_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define FX_VECTOR_CLONES \
  __attribute__((target_clones("avx512f", "avx2", "default"), optimize("fp-contract=off")))
#endif
#endif
#endif
#ifndef FX_VECTOR_CLONES
#define FX_VECTOR_CLONES
#endif
