// What the vizizovive command uses of the library, in one small face: the conversion's own
// reading of input files and key files, the decoding of a record, the picture's re-save,
// payload wrapping, base64, and the code pages. The system's failures come out as a FaceError
// whose message names the file and the cause; nothing else of the library is thrown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vizizovive {

class PayloadKey;

namespace face {

using FieldList = std::vector<std::string>;

// What a stage of the conversion decided: 0, or its result code, what failed in a few words,
// and the byte of the examined text where it failed, where known.
struct Decision {
    int code = 0;
    std::string what;
    std::size_t where = 0;
    bool Ok() const { return code == 0; }
};

// The record's layout, read off the conversion's own field table: what the command must know
// of a field to show it and to warn about it.
enum class FieldKind {
    Unused,      // not read
    Text,        // its bytes become element text
    Number,      // read as atoi reads it
    SealInTime,  // bytes 3 to 16 of it are kept
    Signature,   // a payload: the signature
    Picture,     // a payload: the seal's picture
};
struct FieldUse {
    std::string element;  // "" when unused
    FieldKind kind = FieldKind::Unused;
    std::string description;  // for people: what the conversion makes of it
};
FieldUse FieldUseOf(std::size_t field);
// The fields the conversion reads (0 up to FIELD_COUNT), the two payload fields, and the most
// signature bytes a record may carry.
extern const std::size_t FIELD_COUNT;
extern const std::size_t SIGNATURE_FIELD;
extern const std::size_t PICTURE_FIELD;
extern const std::size_t SIGNATURE_BYTE_LIMIT;
// A number field as the conversion reads it.
std::int32_t FieldNumber(std::string_view text);

class FaceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file's bytes, read with shared access; the message names the file as what (e.g. "input
// file") with the system's reason.
std::string ReadFileBytes(const std::string &path, const std::string &what);

// The input file as the conversion reads it: its bytes up to the first zero byte; the message
// is ReadFileBytes's.
std::string ReadInputText(const std::string &path, const std::string &what);

// Writes the file whole or not at all, as the conversion writes its output.
void WriteFileWhole(const std::string &path, const std::string &bytes);

// A payload key, read from a key file by the conversion's own rule, in locked memory that is
// wiped when it goes.
class Key {
  public:
    Key();
    ~Key();
    Key(const Key &) = delete;
    Key &operator=(const Key &) = delete;

    // The message names the file and the problem (missing, unreadable, open to others, not of
    // 360 bytes).
    void ReadFile(const std::string &path);
    // Makes this key the host's key for the conversions that follow (KTSetPayloadKey).
    void UseForConversions() const;
    const PayloadKey &Bytes() const { return *key; }

  private:
    std::unique_ptr<PayloadKey> key;
};

// The environment variable that names the key file.
const char *KeyFileVariable();
// The key file in the system's configuration folder (/etc/vizizovive/VIZizoVive.key), where the
// library looks when none lies beside it; "" where there is none.
std::string SystemKeyFile();

// A record decoded from an input text by the conversion's own stages, in their order, and kept
// as they left it: Outcome is what they decided, the rest what they made before it.
class InputRecord {
  public:
    InputRecord(InputRecord &&) noexcept;
    InputRecord &operator=(InputRecord &&) noexcept;
    ~InputRecord();

    const Decision &Outcome() const;
    // Views into the record, which live as long as this.
    const std::vector<std::string_view> &Fields() const;
    const std::string &Picture() const;  // re-saved, when PictureResaved
    bool PictureResaved() const;
    int ResaverResult() const;  // what SaveGifAsGif returned, when PictureResaved
    const std::string &Signature() const;

  private:
    struct Stages;
    InputRecord();
    std::unique_ptr<Stages> stages;
    friend InputRecord DecodeInputText(std::string inputText, const Key &key);
};
InputRecord DecodeInputText(std::string inputText, const Key &key);

// Field 20 or 17 unwrapped as the conversion unwraps it, also where decoding stopped before it.
Decision UnwrapPayloadField(std::size_t field, std::string_view text, const Key &key,
                            std::string &plain);

// A picture through HandWriteDll as the conversion sends it; resaverResult is what
// SaveGifAsGif returned, and the bytes are what it left (the picture itself when it failed).
struct ResavedPicture {
    int resaverResult = 0;
    std::string bytes;
};
ResavedPicture ResavePicture(std::string picture);

// The producer's side: plain enciphered under the key, as one line of base64.
std::string WrapPayload(std::string plain, const Key &key);

// The fields joined with the record separator, and split again.
std::string JoinFields(const FieldList &fields);
FieldList SplitFields(const std::string &record);

std::string EncodeBase64(const std::string &bytes);
// The strict reading; the message says that what is not base64 text.
std::string DecodeBase64(const std::string &text, const std::string &what);

// Where an input text, CR LF pairs removed as the conversion removes them, leaves strict
// base64: the offset in that text, and its byte there; ended when the text ends first (cut
// short, or no symbol at all).
struct Base64Stop {
    std::size_t where = 0;
    bool ended = false;
    char byte = 0;
};
Base64Stop WhereInputTextStops(const std::string &inputText);

// The start of the library's words for a picture embedded as it came, before why.
extern const char *const PICTURE_KEPT_LINE_START;

// Whether KTSetCodePage takes the code page.
bool IsKnownCodePage(int codePage);

// Why the re-saver kept a picture as it was, in the conversion's words, from what SaveGifAsGif
// returned (not HW_OK).
std::string PictureKeptReason(int resaverResult);

// The length of the valid UTF-8 character at text[at]: 1 for ASCII, 0 where none starts there.
std::size_t Utf8CharacterLength(const std::string &text, std::size_t at);

// Text for a terminal, shown as the trace sink shows it (platform/shown_text.h).
std::string Printable(const std::string &text);

}  // namespace face
}  // namespace vizizovive
