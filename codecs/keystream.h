// The RC4 keystream of the payload key, kept while that key is in use.
//
// RC4 starts afresh for every payload, so every payload under one key is XORed with the same
// keystream. The first payload under a key builds it as far as that payload reaches, up to
// KEYSTREAM_CACHE_LIMIT bytes; later payloads XOR with what is built and extend it when they
// reach further. The RC4 state at the limit is kept, so longer payloads go on from there.
//
// The keystream is as secret as the key: it is held only while its key is the one the payloads
// are unwrapped with, wiped when another key takes its place and when the library is unloaded,
// and never traced.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

#include "codecs/rc4.h"
#include "codecs/simd_kernels.h"

namespace vizizovive {

constexpr std::size_t KEYSTREAM_CACHE_LIMIT = 256 * 1024;
// RC4's key schedule reads this many key bytes, repeating a shorter key.
constexpr std::size_t KEYSTREAM_SCHEDULE_BYTES = 256;

class Keystream {
  public:
    Keystream(const unsigned char *key, std::size_t keyLength);
    Keystream(const Keystream &) = delete;
    Keystream &operator=(const Keystream &) = delete;
    ~Keystream();

    // Whether key gives this keystream: the same bytes where the key schedule reads them.
    bool IsOf(const unsigned char *key, std::size_t keyLength) const;

    // Enciphers or deciphers data in place, giving the bytes Rc4Transform gives under the key.
    // Safe to call from many threads at once.
    void Apply(unsigned char *data, std::size_t length, const SimdKernel &kernel = ActiveKernel());

  private:
    void Build(std::size_t length);

    unsigned char schedule[KEYSTREAM_SCHEDULE_BYTES];
    std::unique_ptr<unsigned char[]> stream;
    // Bytes of stream made so far; they never change once made.
    std::atomic<std::size_t> built{0};
    // Guards the making of more stream, and state, which is the RC4 state after built bytes
    // (left alone once built reaches the limit).
    std::mutex making;
    Rc4State state;
};

// Enciphers or deciphers data in place under key, through the keystream of that key, which
// replaces the one kept before when the key differs.
void ApplyKeystream(const unsigned char *key, std::size_t keyLength, unsigned char *data,
                    std::size_t length);

// Wipes and lets go of the kept keystream (its last user lets go of it last).
void ForgetKeystream();

}  // namespace vizizovive
