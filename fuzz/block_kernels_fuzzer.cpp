// Every block-loop form this processor runs against the plain one, on the same bytes: as base64
// text to decode (with room for its longest reading, and with only the room it needs), as bytes
// to encode, and as data and keystream to XOR.
#include <cstring>
#include <string>

#include "encodings/base64_decode.h"
#include "encodings/base64_encode.h"
#include "encodings/kernel_registry.h"
#include "fuzz/fuzz_support.h"

namespace {

using vizizovive::BlockKernel;

std::string Decode(const BlockKernel &kernel, const uint8_t *text, size_t size, size_t room) {
    std::string out(room, '\0');
    std::uint32_t written = 0;
    // A refusal leaves written at 0: the decoded bytes compared are then "".
    (void)vizizovive::DecodeStrictBase64(text, static_cast<std::uint32_t>(size),
                                         reinterpret_cast<unsigned char *>(&out[0]),
                                         static_cast<std::uint32_t>(room), written, kernel);
    out.resize(written);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const BlockKernel &plain = vizizovive::PortableKernel();
    const std::string expected = Decode(plain, data, size, vizizovive::Base64DecodedBound(size));
    const std::string encoded = vizizovive::Base64Encode(data, size, plain);
    std::string xored(reinterpret_cast<const char *>(data), size);
    plain.xorBytes(reinterpret_cast<unsigned char *>(&xored[0]), data + size / 2, size - size / 2);
    for (const BlockKernel *kernel : vizizovive::AvailableKernels()) {
        if (Decode(*kernel, data, size, vizizovive::Base64DecodedBound(size)) != expected ||
            Decode(*kernel, data, size, expected.size()) != expected) {
            vizizovive::fuzzing::Fail("a kernel decodes otherwise than the plain form");
        }
        if (vizizovive::Base64Encode(data, size, *kernel) != encoded) {
            vizizovive::fuzzing::Fail("a kernel encodes otherwise than the plain form");
        }
        std::string mine(reinterpret_cast<const char *>(data), size);
        kernel->xorBytes(reinterpret_cast<unsigned char *>(&mine[0]), data + size / 2,
                         size - size / 2);
        if (mine != xored) {
            vizizovive::fuzzing::Fail("a kernel XORs otherwise than the plain form");
        }
    }
    return 0;
}
