/*
 * Zeroes the calling thread's vector registers with the instructions that reach the full register
 * width of the processor it runs on. The width is detected on the first call and kept, and later
 * calls go straight to the matching routine. On targets other than x86-64 the call does nothing.
 */
#include "VectorRegisters.h"

namespace QuorvelCrypto {

#if defined(__x86_64__)

namespace {

// The clobber list tells the compiler that these registers change, so it keeps no live value in
// them across the wipe.
__attribute__((target("avx512f"), noinline)) void wipeWithAvx512()
{
    // VZEROALL clears zmm0-15 whole; zmm16-31 exist only with AVX-512 and
    // are what the C library's string functions use there.
    asm volatile("vzeroall\n\t"
                 "vpxord %%zmm16, %%zmm16, %%zmm16\n\t"
                 "vpxord %%zmm17, %%zmm17, %%zmm17\n\t"
                 "vpxord %%zmm18, %%zmm18, %%zmm18\n\t"
                 "vpxord %%zmm19, %%zmm19, %%zmm19\n\t"
                 "vpxord %%zmm20, %%zmm20, %%zmm20\n\t"
                 "vpxord %%zmm21, %%zmm21, %%zmm21\n\t"
                 "vpxord %%zmm22, %%zmm22, %%zmm22\n\t"
                 "vpxord %%zmm23, %%zmm23, %%zmm23\n\t"
                 "vpxord %%zmm24, %%zmm24, %%zmm24\n\t"
                 "vpxord %%zmm25, %%zmm25, %%zmm25\n\t"
                 "vpxord %%zmm26, %%zmm26, %%zmm26\n\t"
                 "vpxord %%zmm27, %%zmm27, %%zmm27\n\t"
                 "vpxord %%zmm28, %%zmm28, %%zmm28\n\t"
                 "vpxord %%zmm29, %%zmm29, %%zmm29\n\t"
                 "vpxord %%zmm30, %%zmm30, %%zmm30\n\t"
                 "vpxord %%zmm31, %%zmm31, %%zmm31\n\t"
                 :
                 :
                 : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10",
                   "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "xmm16", "xmm17", "xmm18", "xmm19", "xmm20",
                   "xmm21", "xmm22", "xmm23", "xmm24", "xmm25", "xmm26", "xmm27", "xmm28", "xmm29", "xmm30",
                   "xmm31", "memory");
}

__attribute__((target("avx"), noinline)) void wipeWithAvx()
{
    // Clears ymm0-15 over their full 256 bits, which are all the vector registers there are
    // without AVX-512.
    asm volatile("vzeroall"
                 :
                 :
                 : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10",
                   "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "memory");
}

__attribute__((noinline)) void wipeWithSse()
{
    // The legacy pxor changes only the low 128 bits of a register, so this routine covers whole
    // registers only where AVX is absent.
    asm volatile("pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\t"
                 "pxor %%xmm3, %%xmm3\n\tpxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\t"
                 "pxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7\n\tpxor %%xmm8, %%xmm8\n\t"
                 "pxor %%xmm9, %%xmm9\n\tpxor %%xmm10, %%xmm10\n\tpxor %%xmm11, %%xmm11\n\t"
                 "pxor %%xmm12, %%xmm12\n\tpxor %%xmm13, %%xmm13\n\tpxor %%xmm14, %%xmm14\n\t"
                 "pxor %%xmm15, %%xmm15"
                 :
                 :
                 : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10",
                   "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "memory");
}

enum class Width { Sse, Avx, Avx512 };

Width widthOfThisMachine()
{
    // Makes the feature queries below valid even when the first wipe runs from a static
    // initializer.
    __builtin_cpu_init();
    // The widest set is tested first: a processor with AVX-512 reports AVX too, and asking for AVX
    // first would leave zmm16-31 unwiped.
    if (__builtin_cpu_supports("avx512f"))
        return Width::Avx512;
    if (__builtin_cpu_supports("avx"))
        return Width::Avx;
    return Width::Sse;
}

} // namespace

void wipeVectorRegisters()
{
    // Initialised once, even when several threads make the first call together.
    static const Width width = widthOfThisMachine();
    switch (width) {
    case Width::Avx512:
        wipeWithAvx512();
        break;
    case Width::Avx:
        wipeWithAvx();
        break;
    case Width::Sse:
        wipeWithSse();
        break;
    }
}

#else

// Keeps callers free of platform conditions; the registers keep their contents here.
void wipeVectorRegisters()
{
}

#endif

} // namespace QuorvelCrypto
