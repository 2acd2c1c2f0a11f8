// The RC4 key of the payloads, a secret shared with the producer of the input files: its
// length, the names of its key file and the bytes that wipe themselves. Where the key comes
// from is conversion/key_lookup.h. No key byte is ever written to a trace, an error
// description or a log.
#pragma once

#include <cstddef>
#include <memory>

#include "secrets/secret_memory.h"

namespace vizizovive {

constexpr std::size_t PAYLOAD_KEY_LENGTH = 360;
constexpr char PAYLOAD_KEY_FILE_VARIABLE[] = "VIZIZOVIVE_KEY_FILE";
constexpr char PAYLOAD_KEY_FILE_NAME[] = "VIZizoVive.key";

class Keystream;
class KeystreamTail;

// Key bytes in locked memory that wipe themselves when they go, with the keystream they
// decipher with once the first payload needs it.
class PayloadKey {
  public:
    // The key of the setting as it is now: the keystream it makes is kept for later
    // conversions only while no other key has been set since.
    PayloadKey();
    PayloadKey(const PayloadKey &) = delete;
    PayloadKey &operator=(const PayloadKey &) = delete;
    ~PayloadKey();

    const unsigned char *Bytes() const { return bytes.Data(); }
    unsigned char *MutableBytes() { return bytes.Data(); }

    // The keystream of these bytes, found or made at the first call and held by this key from
    // then on: every payload of one conversion meets the same one, and a key set meanwhile
    // never has the conversion make its former key's keystream again.
    Keystream &BoundKeystream() const;

    // Deciphers a payload in place through the bound keystream, and past its kept part through
    // the tail that ShareKeystreamTail made, where there is one.
    void Decipher(unsigned char *data, std::size_t length) const;

    // Until DropKeystreamTail, payloads of up to reach bytes share the keystream past the kept
    // part that the first of them makes (where it reaches KEYSTREAM_TAIL_LEAST bytes past the
    // kept part): RC4 runs over those bytes once.
    void ShareKeystreamTail(std::size_t reach) const;
    void DropKeystreamTail() const;

  private:
    SecretBytes bytes;
    unsigned long generation;
    mutable std::shared_ptr<Keystream> keystream;
    mutable std::unique_ptr<KeystreamTail> tail;
};

// A keystream tail shared by the payloads unwrapped while the object lives.
class SharedKeystreamTail {
  public:
    SharedKeystreamTail(const PayloadKey &key, std::size_t reach) : key(key) {
        key.ShareKeystreamTail(reach);
    }
    SharedKeystreamTail(const SharedKeystreamTail &) = delete;
    SharedKeystreamTail &operator=(const SharedKeystreamTail &) = delete;
    ~SharedKeystreamTail() { key.DropKeystreamTail(); }

  private:
    const PayloadKey &key;
};

}  // namespace vizizovive
