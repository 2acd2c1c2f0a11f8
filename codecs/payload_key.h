// The RC4 key of the payloads, a secret shared with the producer of the input files.
//
// The key is a setting, never part of the code. It comes from the first of:
//   1. a key that the host set with KTSetPayloadKey;
//   2. the file named by the environment variable VIZIZOVIVE_KEY_FILE;
//   3. the file VIZizoVive.key in the folder of the library file.
// A key file holds exactly PAYLOAD_KEY_LENGTH raw bytes. No key byte is ever written to a trace,
// an error description or a log.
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

// Fills key from the first source that is set. A key file that is missing, unreadable or of
// another size raises a platform error that names the file and the problem.
void LoadPayloadKey(PayloadKey &key);

// The host's key; false (keeping the former key) unless key is given with length 360.
bool SetHostPayloadKey(const unsigned char *key, int length);

// Drops the host's key, so that the key files are consulted again.
void ForgetHostPayloadKey();

// Overwrites memory that held key bytes, in a way the compiler does not drop.
void WipeSecret(void *data, std::size_t length);

}  // namespace vizizovive
