// The x86 block loops, after the published vector algorithms of Muła and Lemire for base64
// ("Faster Base64 Encoding and Decoding Using AVX2 Instructions", 2018): decoding maps each
// symbol to its value with nibble look-ups that also flag every byte outside the alphabet, then
// packs four values into three bytes with two multiply-adds; encoding spreads three bytes over
// four 6-bit values with two multiplies, then maps them with one look-up. Where AVX-512 VBMI is
// there, the byte permutations and the multishift of the same authors' later paper ("Base64
// encoding and decoding at almost the speed of a memory copy", 2020) do each in fewer steps.
// Each function carries its instruction set as a target attribute, so the rest of the library
// builds for the plain processor and these run only where the processor reports the
// instructions.
#include "encodings/kernels_x86.h"

#include "encodings/base64_alphabet.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define VIZIZOVIVE_X86_KERNELS 1
#include <immintrin.h>
#endif

namespace vizizovive {

#ifdef VIZIZOVIVE_X86_KERNELS

namespace {

#define VIZIZOVIVE_SSSE3 __attribute__((target("ssse3")))
#define VIZIZOVIVE_AVX2 __attribute__((target("avx2")))
#define VIZIZOVIVE_AVX512VBMI __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi")))

// The look-ups of the decoder, one 16-byte row each: lo by the low nibble and hi by the high
// nibble share a bit only for bytes outside the alphabet; roll, by the high nibble (with "/"
// apart), is what turns a symbol into its value.
#define BASE64_LUT_LO \
    0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A
#define BASE64_LUT_HI \
    0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10
#define BASE64_LUT_ROLL 0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0
// Three bytes of packed values per four symbols, at the start of each 16-byte row.
#define BASE64_PACK_ORDER 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1
// Bytes 3k+1, 3k, 3k+2, 3k+1 in the k-th 32-bit word, so that each word holds one group.
#define BASE64_SPREAD_ORDER 1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10
// Added to a reduced value: "a" - 26, "0" - 52 (ten times), "+" - 62, "/" - 63, "A".
#define BASE64_SHIFT_LUT 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 65, 0, 0

// Symbols to values; false when any byte of the row is not a plain symbol.
VIZIZOVIVE_SSSE3 inline bool Ssse3SymbolValues(__m128i text, __m128i &values) {
    const __m128i mask2F = _mm_set1_epi8(0x2F);
    const __m128i hiNibbles = _mm_and_si128(_mm_srli_epi32(text, 4), mask2F);
    const __m128i lo = _mm_shuffle_epi8(_mm_setr_epi8(BASE64_LUT_LO), _mm_and_si128(text, mask2F));
    const __m128i hi = _mm_shuffle_epi8(_mm_setr_epi8(BASE64_LUT_HI), hiNibbles);
    const __m128i clash = _mm_cmpeq_epi8(_mm_and_si128(lo, hi), _mm_setzero_si128());
    if (_mm_movemask_epi8(clash) != 0xFFFF) {
        return false;
    }
    const __m128i roll = _mm_shuffle_epi8(_mm_setr_epi8(BASE64_LUT_ROLL),
                                          _mm_add_epi8(_mm_cmpeq_epi8(text, mask2F), hiNibbles));
    values = _mm_add_epi8(text, roll);
    return true;
}

// Four 6-bit values per 32-bit word become one 24-bit number, in the word's low three bytes.
VIZIZOVIVE_SSSE3 inline __m128i Ssse3JoinValues(__m128i values) {
    const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
    return _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
}

VIZIZOVIVE_SSSE3 std::size_t Ssse3DecodeBlocks(const unsigned char *in, std::size_t length,
                                               unsigned char *out, std::size_t room) {
    std::size_t done = 0;
    for (; length - done >= 16 && room >= 16; done += 16, out += 12, room -= 12) {
        __m128i values;
        if (!Ssse3SymbolValues(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + done)),
                               values)) {
            break;
        }
        const __m128i bytes =
            _mm_shuffle_epi8(Ssse3JoinValues(values), _mm_setr_epi8(BASE64_PACK_ORDER));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), bytes);
    }
    return done;
}

// Three bytes per 32-bit word (spread as above) become four 6-bit values, one per byte.
VIZIZOVIVE_SSSE3 inline __m128i Ssse3SplitGroups(__m128i spread) {
    const __m128i first = _mm_mulhi_epu16(_mm_and_si128(spread, _mm_set1_epi32(0x0FC0FC00)),
                                          _mm_set1_epi32(0x04000040));
    const __m128i second = _mm_mullo_epi16(_mm_and_si128(spread, _mm_set1_epi32(0x003F03F0)),
                                           _mm_set1_epi32(0x01000010));
    return _mm_or_si128(first, second);
}

VIZIZOVIVE_SSSE3 inline __m128i Ssse3ValuesToSymbols(__m128i values) {
    __m128i reduced = _mm_subs_epu8(values, _mm_set1_epi8(51));
    const __m128i upper = _mm_cmpgt_epi8(_mm_set1_epi8(26), values);
    reduced = _mm_or_si128(reduced, _mm_and_si128(upper, _mm_set1_epi8(13)));
    return _mm_add_epi8(_mm_shuffle_epi8(_mm_setr_epi8(BASE64_SHIFT_LUT), reduced), values);
}

VIZIZOVIVE_SSSE3 std::size_t Ssse3EncodeBlocks(const unsigned char *in, std::size_t length,
                                               char *out) {
    std::size_t done = 0;
    for (; length - done >= 16; done += 12, out += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + done));
        const __m128i spread = _mm_shuffle_epi8(bytes, _mm_setr_epi8(BASE64_SPREAD_ORDER));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
                         Ssse3ValuesToSymbols(Ssse3SplitGroups(spread)));
    }
    return done;
}

VIZIZOVIVE_SSSE3 void Ssse3XorBytes(unsigned char *data, const unsigned char *stream,
                                    std::size_t length) {
    std::size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        auto *to = reinterpret_cast<__m128i *>(data + i);
        const __m128i key = _mm_loadu_si128(reinterpret_cast<const __m128i *>(stream + i));
        _mm_storeu_si128(to, _mm_xor_si128(_mm_loadu_si128(to), key));
    }
    PortableKernel().xorBytes(data + i, stream + i, length - i);
}

VIZIZOVIVE_AVX2 inline __m256i Avx2Row(__m128i row) {
    return _mm256_broadcastsi128_si256(row);
}

VIZIZOVIVE_AVX2 std::size_t Avx2DecodeBlocks(const unsigned char *in, std::size_t length,
                                             unsigned char *out, std::size_t room) {
    const __m256i lutLo = Avx2Row(_mm_setr_epi8(BASE64_LUT_LO));
    const __m256i lutHi = Avx2Row(_mm_setr_epi8(BASE64_LUT_HI));
    const __m256i lutRoll = Avx2Row(_mm_setr_epi8(BASE64_LUT_ROLL));
    const __m256i packOrder = Avx2Row(_mm_setr_epi8(BASE64_PACK_ORDER));
    const __m256i mask2F = _mm256_set1_epi8(0x2F);
    std::size_t done = 0;
    for (; length - done >= 32 && room >= 32; done += 32, out += 24, room -= 24) {
        const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + done));
        const __m256i hiNibbles = _mm256_and_si256(_mm256_srli_epi32(text, 4), mask2F);
        const __m256i lo = _mm256_shuffle_epi8(lutLo, _mm256_and_si256(text, mask2F));
        const __m256i hi = _mm256_shuffle_epi8(lutHi, hiNibbles);
        if (!_mm256_testz_si256(lo, hi)) {
            break;
        }
        const __m256i roll = _mm256_shuffle_epi8(
            lutRoll, _mm256_add_epi8(_mm256_cmpeq_epi8(text, mask2F), hiNibbles));
        const __m256i values = _mm256_add_epi8(text, roll);
        const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
        const __m256i joined = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
        const __m256i rows = _mm256_shuffle_epi8(joined, packOrder);
        // Twelve bytes from each 128-bit half, side by side.
        const __m256i bytes =
            _mm256_permutevar8x32_epi32(rows, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), bytes);
    }
    return done;
}

VIZIZOVIVE_AVX2 std::size_t Avx2EncodeBlocks(const unsigned char *in, std::size_t length,
                                             char *out) {
    const __m256i spreadOrder = Avx2Row(_mm_setr_epi8(BASE64_SPREAD_ORDER));
    const __m256i shiftLut = Avx2Row(_mm_setr_epi8(BASE64_SHIFT_LUT));
    std::size_t done = 0;
    // Each 128-bit half takes twelve bytes from its own 16-byte load.
    for (; length - done >= 28; done += 24, out += 32) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + done));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + done + 12));
        const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
        const __m256i spread = _mm256_shuffle_epi8(bytes, spreadOrder);
        const __m256i first = _mm256_mulhi_epu16(
            _mm256_and_si256(spread, _mm256_set1_epi32(0x0FC0FC00)), _mm256_set1_epi32(0x04000040));
        const __m256i second = _mm256_mullo_epi16(
            _mm256_and_si256(spread, _mm256_set1_epi32(0x003F03F0)), _mm256_set1_epi32(0x01000010));
        const __m256i values = _mm256_or_si256(first, second);
        __m256i reduced = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
        const __m256i upper = _mm256_cmpgt_epi8(_mm256_set1_epi8(26), values);
        reduced = _mm256_or_si256(reduced, _mm256_and_si256(upper, _mm256_set1_epi8(13)));
        const __m256i symbols = _mm256_add_epi8(_mm256_shuffle_epi8(shiftLut, reduced), values);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), symbols);
    }
    return done;
}

VIZIZOVIVE_AVX2 void Avx2XorBytes(unsigned char *data, const unsigned char *stream,
                                  std::size_t length) {
    std::size_t i = 0;
    for (; i + 32 <= length; i += 32) {
        auto *to = reinterpret_cast<__m256i *>(data + i);
        const __m256i key = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(stream + i));
        _mm256_storeu_si256(to, _mm256_xor_si256(_mm256_loadu_si256(to), key));
    }
    PortableKernel().xorBytes(data + i, stream + i, length - i);
}

// The tables of the AVX-512 VBMI loops, 64 bytes each: one byte permutation (vpermb) or
// look-up per table.
struct Avx512Tables {
    // What each byte below 0x80 is worth as a symbol; 0x80 for every other byte.
    alignas(64) unsigned char symbolValues[128];
    // Encoding: bytes 3k+1, 3k, 3k+2, 3k+1 of the input in the k-th 32-bit word, as for SSSE3.
    alignas(64) unsigned char spreadOrder[64];
    // Decoding: three bytes per 32-bit word of joined values, highest first, side by side.
    alignas(64) unsigned char packOrder[64];
};

constexpr Avx512Tables MakeAvx512Tables() {
    Avx512Tables tables{};
    for (unsigned char &value : tables.symbolValues) {
        value = 0x80;
    }
    for (int value = 0; value < 64; ++value) {
        tables.symbolValues[static_cast<unsigned char>(Base64Alphabet[value])] =
            static_cast<unsigned char>(value);
    }
    for (int word = 0; word < 16; ++word) {
        const int group[4] = {3 * word + 1, 3 * word, 3 * word + 2, 3 * word + 1};
        for (int i = 0; i < 4; ++i) {
            tables.spreadOrder[4 * word + i] = static_cast<unsigned char>(group[i]);
        }
    }
    for (int byte = 0; byte < 48; ++byte) {
        tables.packOrder[byte] = static_cast<unsigned char>(4 * (byte / 3) + 2 - byte % 3);
    }
    return tables;
}

constexpr Avx512Tables AVX512_TABLES = MakeAvx512Tables();

// Every byte of the result: the unmasked intrinsics of GCC 12 start from an undefined
// register, which its warnings take for an uninitialised one; the instructions are the same.
constexpr __mmask64 ALL_BYTES = ~__mmask64{0};

VIZIZOVIVE_AVX512VBMI inline __m512i PermuteBytes(__m512i order, __m512i bytes) {
    return _mm512_maskz_permutexvar_epi8(ALL_BYTES, order, bytes);
}

// The bit offsets, within each 64-bit lane of two spread groups, of the four 6-bit values of
// each group, in the order they are written: a word holding bytes b, a, c, b (a first in the
// input) has a's top six bits at 10, then 4, then c's group at 22 and 16.
constexpr long long AVX512_VALUE_SHIFTS = 0x3036242A1016040ALL;

// Sixteen groups of three bytes a step: the bytes spread to one group per word, the values cut
// out of each word by one multishift, and mapped to symbols by one permutation of the alphabet
// (which takes each index's low six bits). The rest goes to the AVX2 loop.
VIZIZOVIVE_AVX512VBMI std::size_t Avx512EncodeBlocks(const unsigned char *in, std::size_t length,
                                                     char *out) {
    const __m512i spreadOrder = _mm512_load_si512(AVX512_TABLES.spreadOrder);
    const __m512i shifts = _mm512_set1_epi64(AVX512_VALUE_SHIFTS);
    const __m512i alphabet = _mm512_loadu_si512(Base64Alphabet);
    std::size_t done = 0;
    for (; length - done >= 64; done += 48, out += 64) {
        const __m512i bytes = _mm512_loadu_si512(in + done);
        const __m512i spread = PermuteBytes(spreadOrder, bytes);
        const __m512i values = _mm512_maskz_multishift_epi64_epi8(ALL_BYTES, shifts, spread);
        _mm512_storeu_si512(out, PermuteBytes(values, alphabet));
    }
    return done + Avx2EncodeBlocks(in + done, length - done, out);
}

// Sixty-four symbols a step: one two-table look-up gives every value and flags (with the high
// bit) every byte outside the alphabet, the multiply-adds join four values per word, and one
// permutation packs the words' three bytes. The rest goes to the AVX2 loop.
VIZIZOVIVE_AVX512VBMI std::size_t Avx512DecodeBlocks(const unsigned char *in, std::size_t length,
                                                     unsigned char *out, std::size_t room) {
    const __m512i lowSymbols = _mm512_load_si512(AVX512_TABLES.symbolValues);
    const __m512i highSymbols = _mm512_load_si512(AVX512_TABLES.symbolValues + 64);
    const __m512i packOrder = _mm512_load_si512(AVX512_TABLES.packOrder);
    std::size_t done = 0;
    for (; length - done >= 64 && room >= 64; done += 64, out += 48, room -= 48) {
        const __m512i text = _mm512_loadu_si512(in + done);
        const __m512i values = _mm512_permutex2var_epi8(lowSymbols, text, highSymbols);
        if (_mm512_movepi8_mask(_mm512_or_si512(values, text)) != 0) {
            break;
        }
        const __m512i pairs = _mm512_maddubs_epi16(values, _mm512_set1_epi32(0x01400140));
        const __m512i joined = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
        _mm512_storeu_si512(out, PermuteBytes(packOrder, joined));
    }
    return done + Avx2DecodeBlocks(in + done, length - done, out, room);
}

VIZIZOVIVE_AVX512VBMI void Avx512XorBytes(unsigned char *data, const unsigned char *stream,
                                          std::size_t length) {
    std::size_t i = 0;
    for (; i + 64 <= length; i += 64) {
        const __m512i key = _mm512_loadu_si512(stream + i);
        _mm512_storeu_si512(data + i, _mm512_xor_si512(_mm512_loadu_si512(data + i), key));
    }
    Avx2XorBytes(data + i, stream + i, length - i);
}

constexpr BlockKernel SSSE3_KERNEL = {"ssse3", Ssse3DecodeBlocks, Ssse3EncodeBlocks, Ssse3XorBytes};
constexpr BlockKernel AVX2_KERNEL = {"avx2", Avx2DecodeBlocks, Avx2EncodeBlocks, Avx2XorBytes};
constexpr BlockKernel AVX512VBMI_KERNEL = {"avx512vbmi", Avx512DecodeBlocks, Avx512EncodeBlocks,
                                           Avx512XorBytes};

}  // namespace

std::vector<const BlockKernel *> X86Kernels() {
    __builtin_cpu_init();
    std::vector<const BlockKernel *> kernels;
    if (__builtin_cpu_supports("ssse3")) {
        kernels.push_back(&SSSE3_KERNEL);
    }
    if (__builtin_cpu_supports("avx2")) {
        kernels.push_back(&AVX2_KERNEL);
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vbmi")) {
            kernels.push_back(&AVX512VBMI_KERNEL);
        }
    }
    return kernels;
}

#else

std::vector<const BlockKernel *> X86Kernels() {
    return {};
}

#endif

}  // namespace vizizovive
