#include "conversion/command_face.h"

#include <new>

#include "VIZizoVive.h"
#include "conversion/input_text.h"
#include "conversion/key_lookup.h"
#include "conversion/picture_resave.h"
#include "conversion/record_decoding.h"
#include "conversion/record_layout.h"
#include "conversion/trace_lines.h"
#include "encodings/base64_decode.h"
#include "encodings/base64_encode.h"
#include "encodings/fields.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/output_file.h"
#include "platform/shown_text.h"
#include "platform/status.h"
#include "secrets/payload.h"
#include "secrets/payload_key.h"

namespace vizizovive::face {

namespace {

// The one place where the library's exceptions become the command's messages.
template <typename Step>
auto Guarded(Step step) -> decltype(step()) {
    // A FaceError thrown inside step matches neither handler, so a message already made further in
    // passes through unchanged.
    try {
        return step();
    } catch (const std::bad_alloc &) {
        throw FaceError("out of memory");
    } catch (const platform::PlatformError &error) {
        throw FaceError(error.what());
    }
}

Decision DecisionOf(const Status &status) {
    return Decision{status.code, status.what, status.where};
}

FieldKind KindOf(FieldRule rule) {
    switch (rule) {
        case FieldRule::Unused:
            return FieldKind::Unused;
        case FieldRule::AsIs:
        case FieldRule::Commit:
        case FieldRule::Base64:
            return FieldKind::Text;
        case FieldRule::Midpoint:
        case FieldRule::NextPage:
            return FieldKind::Number;
        case FieldRule::SealInTime:
            return FieldKind::SealInTime;
        case FieldRule::Signature:
            return FieldKind::Signature;
        case FieldRule::Picture:
            return FieldKind::Picture;
    }
    return FieldKind::Unused;
}

}  // namespace

FieldUse FieldUseOf(std::size_t field) {
    const RecordFieldUse &use = RecordFieldUseOf(field);
    return FieldUse{use.element, KindOf(use.rule), use.description};
}

const std::size_t FIELD_COUNT = RECORD_FIELD_COUNT;
const std::size_t SIGNATURE_FIELD = RECORD_SIGNATURE;
const std::size_t PICTURE_FIELD = RECORD_SEAL_IMAGE;
const std::size_t SIGNATURE_BYTE_LIMIT = vizizovive::SIGNATURE_BYTE_LIMIT;

std::int32_t FieldNumber(std::string_view text) {
    return FieldInteger(text);
}

// A file's reading, whose failure names the file as what with the system's reason.
template <typename Read>
std::string ReadNamed(const std::string &path, const std::string &what, Read read) {
    return Guarded([&] {
        // This inner try has to sit inside Guarded, where path and what are still at hand for the
        // message: "input file" and a.txt give input file "a.txt": followed by the reason.
        try {
            return read();
        } catch (const platform::FileError &error) {
            throw FaceError(what + " \"" + path + "\": " + error.Reason());
        }
    });
}

std::string ReadFileBytes(const std::string &path, const std::string &what) {
    // The command's own reads never keep other readers out.
    return ReadNamed(path, what, [&] {
        return platform::ReadWholeFile(path.c_str(), platform::OpenMode::ReadShared);
    });
}

std::string ReadInputText(const std::string &path, const std::string &what) {
    return ReadNamed(path, what, [&] {
        std::string text;
        // The qualification matters: a bare ReadInputText would find this very function, whose
        // string parameters accept both arguments, and recurse without end.
        vizizovive::ReadInputText(path.c_str(), text);
        return text;
    });
}

void WriteFileWhole(const std::string &path, const std::string &bytes) {
    Guarded([&] { platform::WriteFileWhole(path.c_str(), bytes); });
}

Key::Key() : key(std::make_unique<PayloadKey>()) {}

// Defined here because the header just declares PayloadKey, and unique_ptr needs the complete type
// to delete it.
Key::~Key() = default;

void Key::ReadFile(const std::string &path) {
    Guarded([&] { ReadPayloadKeyFile(path, *key); });
}

void Key::UseForConversions() const {
    // ReadFile took only a key of PAYLOAD_KEY_LENGTH bytes, the one length KTSetPayloadKey takes.
    (void)KTSetPayloadKey(key->Bytes(), static_cast<int>(PAYLOAD_KEY_LENGTH));
}

std::string SystemKeyFile() {
    const std::string path = SystemKeyFilePath();
    return !path.empty() && platform::EntryExists(path.c_str()) ? path : std::string();
}

const char *KeyFileVariable() {
    return PAYLOAD_KEY_FILE_VARIABLE;
}

// The buffers the stages decoded into, and the stages' own account of them.
struct InputRecord::Stages {
    std::string record;
    std::string picture;
    std::string signature;
    DecodedRecord decoded{record, picture, signature};
    Decision outcome;
};

InputRecord::InputRecord() : stages(std::make_unique<Stages>()) {}
InputRecord::InputRecord(InputRecord &&) noexcept = default;
InputRecord &InputRecord::operator=(InputRecord &&) noexcept = default;
InputRecord::~InputRecord() = default;

const Decision &InputRecord::Outcome() const {
    return stages->outcome;
}

const std::vector<std::string_view> &InputRecord::Fields() const {
    return stages->decoded.fields;
}

const std::string &InputRecord::Picture() const {
    return stages->picture;
}

bool InputRecord::PictureResaved() const {
    return stages->decoded.progress.pictureResaved;
}

int InputRecord::ResaverResult() const {
    return stages->decoded.progress.resaverResult;
}

const std::string &InputRecord::Signature() const {
    return stages->signature;
}

InputRecord DecodeInputText(std::string inputText, const Key &key) {
    return Guarded([&] {
        InputRecord input;
        input.stages->outcome =
            DecisionOf(DecodeRecord(inputText, key.Bytes(), input.stages->decoded));
        return input;
    });
}

Decision UnwrapPayloadField(std::size_t field, std::string_view text, const Key &key,
                            std::string &plain) {
    return Guarded([&] {
        return DecisionOf(field == RECORD_SEAL_IMAGE ? UnwrapPicture(text, key.Bytes(), plain)
                                                     : UnwrapSignature(text, key.Bytes(), plain));
    });
}

ResavedPicture ResavePicture(std::string picture) {
    return Guarded([&] {
        ResavedPicture resaved;
        int systemError = 0;
        PictureBytes bytes(picture);
        const Status status = vizizovive::ResavePicture(bytes, resaved.resaverResult, systemError);
        if (!status.Ok()) {
            throw FaceError(std::string("the picture cannot be re-saved: ") + status.what);
        }
        resaved.bytes = std::move(picture);
        return resaved;
    });
}

std::string WrapPayload(std::string plain, const Key &key) {
    return vizizovive::WrapPayload(std::move(plain), key.Bytes().Bytes(), PAYLOAD_KEY_LENGTH);
}

std::string JoinFields(const FieldList &fields) {
    std::string record;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The separator goes before every field but the first: a, b and c take two separators. An
        // empty list and a list of one empty field both join to an empty record, which SplitFields
        // turns back into one empty field.
        record += (i > 0 ? FIELD_SEPARATOR : "") + fields[i];
    }
    return record;
}

FieldList SplitFields(const std::string &record) {
    FieldList fields;
    vizizovive::SplitFields(record, FIELD_SEPARATOR, fields);
    return fields;
}

std::string EncodeBase64(const std::string &bytes) {
    return Base64Encode(bytes);
}

std::string DecodeBase64(const std::string &text, const std::string &what) {
    std::string bytes;
    if (!DecodeStrictBase64Into(text, bytes).Ok()) {
        throw FaceError(what + " is not base64 text");
    }
    return bytes;
}

Base64Stop WhereInputTextStops(const std::string &inputText) {
    std::string text = inputText;
    // Offsets count in this stripped copy, not in inputText. "QUJD", CR LF, "Q*==" becomes
    // "QUJDQ*==", so where is 5 and byte is '*'.
    RemoveCrLfPairs(text);
    std::uint32_t size = 0;
    const Status reading =
        StrictBase64DecodedSize(reinterpret_cast<const unsigned char *>(text.data()),
                                static_cast<std::uint32_t>(text.size()), size);
    Base64Stop stop;
    stop.where = reading.Ok() ? text.size() : reading.where;
    // A strict text also reports ended, as where is then the text's size; ended alone does not
    // tell it from a text cut short. The test also keeps the next line from indexing past the last
    // byte.
    stop.ended = stop.where >= text.size();
    stop.byte = stop.ended ? '\0' : text[stop.where];
    return stop;
}

const char *const PICTURE_KEPT_LINE_START = TRACE_PICTURE_KEPT;

bool IsKnownCodePage(int codePage) {
    return platform::IsKnownCodePage(codePage);
}

std::string PictureKeptReason(int resaverResult) {
    return vizizovive::PictureKeptReason(resaverResult, 0);
}

std::size_t Utf8CharacterLength(const std::string &text, std::size_t at) {
    return platform::Utf8CharacterLength(text.data(), text.size(), at);
}

std::string Printable(const std::string &text) {
    std::string shown;
    shown.reserve(text.size());
    char character[platform::SHOWN_CHARACTER_ROOM];
    for (std::size_t at = 0; at < text.size();) {
        std::size_t shownLength = 0;
        at += platform::ShowCharacter(text.data(), text.size(), at, character, shownLength);
        shown.append(character, shownLength);
    }
    return shown;
}

}  // namespace vizizovive::face
