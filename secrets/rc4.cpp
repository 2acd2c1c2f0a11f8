#include "secrets/rc4.h"

#include <cstring>

#include "secrets/secret_memory.h"

namespace vizizovive {

void Rc4Setup(Rc4State &state, const unsigned char *key, std::size_t keyLength) {
    state.x = 0;
    state.y = 0;
    for (int i = 0; i < 256; ++i) {
        state.m[i] = i;
    }
    std::int32_t j = 0;
    std::size_t k = 0;
    for (int i = 0; i < 256; ++i) {
        std::int32_t a = state.m[i];
        j = (j + a + key[k]) & 0xFF;
        state.m[i] = state.m[j];
        state.m[j] = a;
        if (++k >= keyLength) {
            k = 0;
        }
    }
    // j is where the schedule last swapped: it says something of the key.
    WipeSecret(&j, sizeof j);
}

namespace {

// One keystream byte: the standard step on a local copy of the permutation.
inline std::uint32_t NextKeyByte(std::uint32_t *m, std::uint8_t &x, std::uint8_t &y) {
    ++x;
    const std::uint32_t a = m[x];
    y = static_cast<std::uint8_t>(y + a);
    const std::uint32_t b = m[y];
    m[x] = b;
    m[y] = a;
    return m[(a + b) & 0xFF];
}

// The permutation is worked on in a local copy, which the data cannot alias, and the data is
// XORed eight bytes at a time; the keystream is the standard one, byte for byte. Where keystream
// is kept, the stream is also stored there as it is made (a template, so that the plain XOR's
// loop carries no test for it).
template <bool KeepKeystream>
void XorKeystream(Rc4State &state, unsigned char *data, unsigned char *keystream,
                  std::size_t count) {
    std::uint32_t m[256];
    for (int i = 0; i < 256; ++i) {
        m[i] = static_cast<std::uint32_t>(state.m[i]);
    }
    std::uint8_t x = static_cast<std::uint8_t>(state.x);
    std::uint8_t y = static_cast<std::uint8_t>(state.y);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t stream = 0;
        for (int byte = 0; byte < 8; ++byte) {
            stream |= static_cast<std::uint64_t>(NextKeyByte(m, x, y)) << (8 * byte);
        }
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        stream = __builtin_bswap64(stream);  // byte 0 of the stream meets byte 0 of the data
#endif
        if (KeepKeystream) {
            std::memcpy(keystream + i, &stream, sizeof stream);
        }
        std::uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        word ^= stream;
        std::memcpy(data + i, &word, sizeof word);
    }
    for (; i < count; ++i) {
        const auto stream = static_cast<unsigned char>(NextKeyByte(m, x, y));
        if (KeepKeystream) {
            keystream[i] = stream;
        }
        data[i] ^= stream;
    }
    for (int k = 0; k < 256; ++k) {
        state.m[k] = static_cast<std::int32_t>(m[k]);
    }
    state.x = x;
    state.y = y;
    WipeSecret(m, sizeof m);
}

}  // namespace

void Rc4Crypt(Rc4State &state, unsigned char *data, std::int32_t length) {
    if (length <= 0) {
        return;
    }
    XorKeystream<false>(state, data, nullptr, static_cast<std::size_t>(length));
}

void Rc4CryptKeepingKeystream(Rc4State &state, unsigned char *data, unsigned char *keystream,
                              std::size_t length) {
    XorKeystream<true>(state, data, keystream, length);
}

void Rc4CryptAll(Rc4State &state, unsigned char *data, std::size_t length) {
    XorKeystream<false>(state, data, nullptr, length);
}

void Rc4Transform(unsigned char *data, std::size_t length, const unsigned char *key,
                  std::size_t keyLength) {
    Rc4State state;
    Rc4Setup(state, key, keyLength);
    Rc4CryptAll(state, data, length);
    WipeSecret(&state, sizeof state);
}

}  // namespace vizizovive
