// The block loops of base64 and of the keystream XOR, in one form per instruction set: a plain
// C++ form that every machine runs and that stays the reference (kernel_portable.cpp), and SSSE3,
// AVX2 and AVX-512 VBMI forms on x86 (kernels_x86.cpp). kernel_registry.h chooses among them.
#pragma once

#include <cstddef>

namespace vizizovive {

struct BlockKernel {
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
const BlockKernel &PortableKernel();

}  // namespace vizizovive
