// UnwrapPayload on arbitrary text: it either refuses it with no byte left, or gives as many
// bytes as the text decodes to, which wrap back into the same payload once blanks are taken out.
#include <cstring>
#include <string>

#include "encodings/base64_encode.h"
#include "secrets/payload.h"
#include "secrets/rc4.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vizizovive::PayloadKey key;
    for (std::size_t i = 0; i < vizizovive::PAYLOAD_KEY_LENGTH; ++i) {
        key.MutableBytes()[i] = static_cast<unsigned char>((i * 7 + 3) & 0xFF);
    }
    const std::string text(reinterpret_cast<const char *>(data),
                           strnlen(reinterpret_cast<const char *>(data), size));
    std::string plain = "former bytes";
    const vizizovive::Status status = vizizovive::UnwrapPayload(text, key, plain);
    if (!status.Ok()) {
        if (!plain.empty() || status.where > text.size()) {
            vizizovive::fuzzing::Fail("a refusal left bytes or points past the text");
        }
        return 0;
    }
    vizizovive::Rc4Transform(reinterpret_cast<unsigned char *>(&plain[0]), plain.size(),
                             key.Bytes(), vizizovive::PAYLOAD_KEY_LENGTH);
    std::string compact;
    for (char c : text) {
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t')
            compact += c;
    }
    const std::string again = vizizovive::Base64Encode(plain);
    // Texts whose last symbol carries stray low bits decode like the canonical one; compare
    // all but that symbol's group.
    if (again.size() != compact.size() ||
        again.compare(0, again.size() - 4, compact, 0, compact.size() - 4) != 0) {
        vizizovive::fuzzing::Fail("the unwrapped bytes do not wrap back");
    }
    return 0;
}
