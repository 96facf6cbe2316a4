#pragma once
// Marks a function whose loops get copies for x86-64 processors with AVX-512 and with AVX2 beside
// the portable one, chosen at load time. AVX-512 carries fused multiply-adds of its own, so
// products are never fused into sums here: every copy rounds every step alike, and their results
// are the same to the bit.
// clang has no optimize attribute, and fuses the products of one expression by default where
// the processor can: contraction is turned off for the rest of the file that marks its loops.
// clang (14) also emits a set of copies that its own file never calls as the first copy alone,
// with no choice at load time, which would run AVX-512 code on any processor: under clang there
// is only the portable copy.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define FX_VECTOR_CLONES \
  __attribute__((target_clones("avx512f", "avx2", "default"), optimize("fp-contract=off")))
#endif
#endif
#ifndef FX_VECTOR_CLONES
#define FX_VECTOR_CLONES
#endif
