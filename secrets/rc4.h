// RC4, the stream cipher of the payloads. Enciphering and deciphering are the same operation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vizizovive {

struct Rc4State {
    std::int32_t x;
    std::int32_t y;
    std::int32_t m[256];
};

// The standard key schedule; only the first 256 key bytes take part.
void Rc4Setup(Rc4State &state, const unsigned char *key, std::size_t keyLength);

// XORs the keystream into data; a length of zero or less changes nothing.
void Rc4Crypt(Rc4State &state, unsigned char *data, std::int32_t length);

// Rc4Crypt over any length, storing the keystream it XORs in keystream (length bytes) as well:
// one pass where a payload's keystream is kept for a later payload.
void Rc4CryptKeepingKeystream(Rc4State &state, unsigned char *data, unsigned char *keystream,
                              std::size_t length);

// Rc4Crypt over any length.
void Rc4CryptAll(Rc4State &state, unsigned char *data, std::size_t length);

// Enciphers or deciphers in place under a fresh state, which is wiped afterwards.
void Rc4Transform(unsigned char *data, std::size_t length, const unsigned char *key,
                  std::size_t keyLength);

}  // namespace vizizovive
