// The RC4 key of the payloads, a secret shared with the producer of the input files: its
// length, the names of its key file and the bytes that wipe themselves. Where the key comes
// from is conversion/key_lookup.h. No key byte is ever written to a trace, an error
// description or a log.
#pragma once

#include <cstddef>

namespace vizizovive {

constexpr std::size_t PAYLOAD_KEY_LENGTH = 360;
constexpr char PAYLOAD_KEY_FILE_VARIABLE[] = "VIZIZOVIVE_KEY_FILE";
constexpr char PAYLOAD_KEY_FILE_NAME[] = "VIZizoVive.key";

// Key bytes that wipe themselves when they go.
class PayloadKey {
  public:
    PayloadKey();
    PayloadKey(const PayloadKey &) = delete;
    PayloadKey &operator=(const PayloadKey &) = delete;
    ~PayloadKey();

    const unsigned char *Bytes() const { return bytes; }
    unsigned char *MutableBytes() { return bytes; }

  private:
    unsigned char bytes[PAYLOAD_KEY_LENGTH];
};

// Overwrites memory that held key bytes, in a way the compiler does not drop.
void WipeSecret(void *data, std::size_t length);

}  // namespace vizizovive
