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
// A conversion's payloads share a tail past the kept part only where it would reach this far:
// a smaller one saves a few milliseconds of RC4 at most, and its pages, beside the buffers that
// a conversion keeps from one to the next, would add most to the peak memory of a record of a
// few megabytes, where the process's own pages already count for much.
constexpr std::size_t KEYSTREAM_TAIL_LEAST = 4 * 1024 * 1024;
// RC4's key schedule reads this many key bytes, repeating a shorter key.
constexpr std::size_t KEYSTREAM_SCHEDULE_BYTES = 256;

// The keystream past KEYSTREAM_CACHE_LIMIT for the payloads of one conversion, up to room bytes:
// the first payload that reaches past the kept part makes it as it deciphers, and later ones
// XOR with it instead of running RC4 over the same bytes again. As secret as the keystream;
// wiped when it goes. Used by one thread at a time.
class KeystreamTail {
  public:
    explicit KeystreamTail(std::size_t roomPastLimit) : room(roomPastLimit) {}
    KeystreamTail(const KeystreamTail &) = delete;
    KeystreamTail &operator=(const KeystreamTail &) = delete;
    ~KeystreamTail();

  private:
    friend class Keystream;
    // XORs the first bytes of data past the limit, up to room, with the tail, making what it
    // lacks from atLimit, the RC4 state at the limit; returns how many it covered.
    std::size_t Cover(const Rc4State &atLimit, unsigned char *data, std::size_t length,
                      const BlockKernel &kernel);

    const std::size_t room;
    std::unique_ptr<SecretBytes> bytes;  // made at the first payload that reaches past the limit
    std::size_t made = 0;
    Rc4State state;  // the RC4 state after made bytes past the limit
};

class Keystream {
  public:
    Keystream(const unsigned char *key, std::size_t keyLength);
    Keystream(const Keystream &) = delete;
    Keystream &operator=(const Keystream &) = delete;
    ~Keystream();

    // Whether key gives this keystream: the same bytes where the key schedule reads them.
    bool Matches(const unsigned char *key, std::size_t keyLength) const;

    // Enciphers or deciphers data in place, giving the bytes Rc4Transform gives under the key;
    // past the kept part through tail where one is given. Safe to call from many threads at
    // once, each with a tail of its own.
    void Apply(unsigned char *data, std::size_t length, const BlockKernel &kernel = ActiveKernel(),
               KeystreamTail *tail = nullptr);

  private:
    void Build(std::size_t length);
    void ApplyPastLimit(unsigned char *data, std::size_t length, const BlockKernel &kernel,
                        KeystreamTail *tail) const;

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
