/*
 * Produces the RC4 keystream and XORs it into data in place. Rc4Setup mixes the key into a
 * permutation of 0 to 255, and Rc4Crypt then steps through it, moving the state on as it goes.
 * Rc4Transform joins the two for one whole payload, starting from a fresh state.
 */
#include "codecs/rc4.h"

#include <climits>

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
        // A short key repeats: 3 bytes are read as 0, 1, 2, 0, and so on. Since key[k] is read
        // before this test, keyLength must be at least 1.
        if (++k >= keyLength) {
            k = 0;
        }
    }
}

void Rc4Crypt(Rc4State &state, unsigned char *data, std::int32_t length) {
    std::uint32_t x = static_cast<std::uint32_t>(state.x);
    std::uint32_t y = static_cast<std::uint32_t>(state.y);
    std::int32_t *m = state.m;
    for (std::int32_t i = 0; i < length; ++i) {
        x = (x + 1) & 0xFF;
        std::int32_t a = m[x];
        y = (y + static_cast<std::uint32_t>(a)) & 0xFF;
        std::int32_t b = m[y];
        m[x] = b;
        m[y] = a;
        // The entry is looked up after the swap; reading it earlier would give another keystream
        // whenever the index falls on x or y.
        data[i] ^= static_cast<unsigned char>(m[(a + b) & 0xFF]);
    }
    // Storing the positions lets the next call go on where this one stopped, which Rc4Transform's
    // slices need.
    state.x = static_cast<std::int32_t>(x);
    state.y = static_cast<std::int32_t>(y);
}

// Rc4Crypt counts in 32-bit signed lengths, so longer data goes through in slices of the one
// keystream.
void Rc4Transform(unsigned char *data, std::size_t length, const unsigned char *key,
                  std::size_t keyLength) {
    Rc4State state;
    Rc4Setup(state, key, keyLength);
    while (length > 0) {
        std::size_t slice = length < static_cast<std::size_t>(INT32_MAX) ? length : INT32_MAX;
        Rc4Crypt(state, data, static_cast<std::int32_t>(slice));
        data += slice;
        length -= slice;
    }
}

}  // namespace vizizovive
