// The block loops of base64 and of the keystream XOR, in one form per instruction set: a plain
// C++ form that every machine runs and that stays the reference, and SSSE3 and AVX2 forms on
// x86. The form is chosen once, from what the processor reports; tests and fuzzers may name one.
#pragma once

#include <cstddef>
#include <vector>

namespace vizizovive {

struct SimdKernel {
    const char *name;
    // Decodes whole blocks of plain base64 symbols (no blank, no padding) from in, up to length
    // symbols, into out, which has room bytes; stops before the first block that holds anything
    // else or that the room cannot take with the kernel's wide stores. Returns the symbols
    // decoded, a multiple of four; out then holds three bytes for every four of them.
    std::size_t (*decodeBlocks)(const unsigned char *in, std::size_t length, unsigned char *out,
                                std::size_t room);
    // Encodes whole blocks of bytes from in, up to length bytes, reading no byte past them.
    // Returns the bytes encoded, a multiple of three; out then holds four characters for every
    // three of them.
    std::size_t (*encodeBlocks)(const unsigned char *in, std::size_t length, char *out);
    // data[i] ^= stream[i] for length bytes.
    void (*xorBytes)(unsigned char *data, const unsigned char *stream, std::size_t length);
};

// The plain form.
const SimdKernel &PortableKernel();

// The fastest form this processor runs, chosen on first use.
const SimdKernel &ActiveKernel();

// Every form this processor runs, the plain one first.
std::vector<const SimdKernel *> AvailableKernels();

}  // namespace vizizovive
