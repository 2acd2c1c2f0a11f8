// Every block-loop form this processor runs against the plain one, on the same bytes: as base64
// text to decode (with room for its longest reading, and with only the room it needs), as bytes
// to encode, and as data and keystream to XOR.
#include <cstring>
#include <string>

#include "codecs/base64_decode.h"
#include "codecs/base64_encode.h"
#include "codecs/simd_kernels.h"
#include "fuzz/fuzz_support.h"

namespace {

using vizizovive::SimdKernel;

std::string Decode(const SimdKernel &kernel, const uint8_t *text, size_t size, size_t room) {
    std::string out(room, '\0');
    const std::uint32_t written = vizizovive::DecodeStrictBase64(
        text, static_cast<std::uint32_t>(size), reinterpret_cast<unsigned char *>(&out[0]),
        static_cast<std::uint32_t>(room), kernel);
    out.resize(written);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const SimdKernel &plain = vizizovive::PortableKernel();
    const std::string expected = Decode(plain, data, size, vizizovive::Base64DecodedBound(size));
    const std::string encoded = vizizovive::Base64Encode(data, size, plain);
    std::string xored(reinterpret_cast<const char *>(data), size);
    plain.xorBytes(reinterpret_cast<unsigned char *>(&xored[0]), data + size / 2, size - size / 2);
    for (const SimdKernel *kernel : vizizovive::AvailableKernels()) {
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
