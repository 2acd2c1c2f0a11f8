// The RC4 keystream of the payload key, kept while that key is in use.
//
// RC4 starts afresh for every payload, so every payload under one key is XORed with the same
// keystream. The first payload under a key builds it as far as that payload reaches, up to
// KEYSTREAM_CACHE_LIMIT bytes; later payloads XOR with what is built and extend it when they
// reach further. The RC4 state at the limit is kept, so longer payloads go on from there.
//
// The keystream is as secret as the key: it lives in locked memory kept out of core dumps, is
// kept only while its key is the one the payloads are unwrapped with, is wiped when the last
// conversion that uses it ends after another key took its place, and when the library is
// unloaded, and is never traced.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

#include "secrets/rc4.h"
#include "secrets/secret_memory.h"
#include "encodings/kernel_registry.h"
#include "platform/lock.h"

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
    bool Matches(const unsigned char *key, std::size_t keyLength) const;

    // Enciphers or deciphers data in place, giving the bytes Rc4Transform gives under the key.
    // Safe to call from many threads at once.
    void Apply(unsigned char *data, std::size_t length, const BlockKernel &kernel = ActiveKernel());

  private:
    void Build(std::size_t length);

    unsigned char schedule[KEYSTREAM_SCHEDULE_BYTES];
    SecretBytes stream;
    // Bytes of stream made so far; they never change once made.
    std::atomic<std::size_t> built{0};
    // Guards the making of more stream, and state, which is the RC4 state after built bytes
    // (left alone once built reaches the limit).
    platform::Lock making;
    Rc4State state;
};

// The generation of the key setting: it changes whenever the host sets or drops its key.
unsigned long KeySettingGeneration();

// The keystream of key: the kept one when it is of this key, else a new one, which is kept in
// its place only when generation is still the setting's (so a conversion that began before
// another key was set never makes its former key's keystream the kept one again).
std::shared_ptr<Keystream> KeystreamFor(const unsigned char *key, std::size_t keyLength,
                                        unsigned long generation);

// The host set or dropped its key: a new generation, and the kept keystream is let go (it is
// wiped when its last user lets go of it).
void KeySettingChanged();

}  // namespace vizizovive
