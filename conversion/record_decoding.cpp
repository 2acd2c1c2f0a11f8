#include "conversion/record_decoding.h"

#include <cstdint>
#include <cstring>

#include "VIZizoVive.h"
#include "conversion/input_text.h"
#include "conversion/picture_resave.h"
#include "conversion/record_layout.h"
#include "encodings/base64_decode.h"
#include "secrets/payload.h"
#include "secrets/secret_memory.h"
#include "secrets/wipe.h"

namespace vizizovive {

namespace {

// The text unwrapped; on failure, code and what at the byte where the text leaves strict
// base64. The texts hold no zero byte: the input text ends before its first, and so does the
// record that its fields are cut from.
Status Unwrap(std::string_view text, const PayloadKey &key, int code, const char *what,
              std::string &plain) {
    // A text too long for the decoder is refused by it, with nothing to make room for.
    if (text.size() <= UINT32_MAX) {
        MakeRoomFor(plain, Base64DecodedBound(text.size()));
    }
    const Status unwrapped = UnwrapPayload(text, key, plain);
    if (!unwrapped.Ok()) {
        return {code, what, unwrapped.where};
    }
    return {};
}

// The seal record of the input text, unwrapped in the text's own memory (the largest buffer of
// a conversion serves the input, the record and the output in turn) and taken up to its own
// first zero byte; 101 where the text, CR LF pairs removed, leaves strict base64. The decoder
// passes over CR and LF, so the pairs change no record: they are removed so that a refusal's
// byte counts the text without them.
Status UnwrapRecord(std::string &text, const PayloadKey &key) {
    RemoveCrLfPairs(text);
    const Status unwrapped = UnwrapPayloadInPlace(text, key);
    if (!unwrapped.Ok()) {
        return {KT_RESULT_INPUT_NOT_UNWRAPPED, "the input text is not strict base64",
                unwrapped.where};
    }
    // The deciphered bytes past the record's first zero are wiped as they are cut off.
    const std::size_t length = std::strlen(text.c_str());
    WipeSecret(&text[length], text.size() - length);
    text.resize(length);
    return {};
}

// The record's fields, as views into record; 104 when there are fewer than the conversion reads.
Status SplitRecord(const std::string &record, FieldViews &fields) {
    SplitFieldViews(record, FIELD_SEPARATOR, fields);
    if (fields.size() < RECORD_FIELD_COUNT) {
        return {KT_RESULT_TOO_FEW_FIELDS, "the record has fewer than 21 fields", 0};
    }
    return {};
}

Status UnwrapPictureField(std::string_view field, const PayloadKey &key, std::string &picture) {
    return Unwrap(field, key, KT_RESULT_IMAGE_NOT_UNWRAPPED, "field 20 is not strict base64",
                  picture);
}

Status UnwrapSignatureField(std::string_view field, const PayloadKey &key, std::string &signature) {
    return Unwrap(field, key, KT_RESULT_SIGNATURE_REFUSED, "field 17 is not strict base64",
                  signature);
}

// The picture unwrapped over its field's text in the record (which no later stage reads, and
// the field's view is emptied); 102 as UnwrapPictureField, whose refusal an empty field takes.
Status UnwrapPictureInRecord(DecodedRecord &decoded, const PayloadKey &key) {
    std::string_view &field = decoded.fields[RECORD_SEAL_IMAGE];
    if (field.empty()) {
        return UnwrapPictureField(field, key, decoded.picture.Buffer());
    }
    char *const room =
        &decoded.record[static_cast<std::size_t>(field.data() - decoded.record.data())];
    std::size_t length = 0;
    const Status unwrapped = UnwrapPayloadInPlace(room, field.size(), key, length);
    if (!unwrapped.Ok()) {
        return {KT_RESULT_IMAGE_NOT_UNWRAPPED, "field 20 is not strict base64", unwrapped.where};
    }
    decoded.picture.LieIn(room, field.size(), length);
    field = {};
    return {};
}

std::string_view UpToFirstZero(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

}  // namespace

Status UnwrapPicture(std::string_view field, const PayloadKey &key, std::string &picture) {
    return UnwrapPictureField(UpToFirstZero(field), key, picture);
}

Status UnwrapSignature(std::string_view field, const PayloadKey &key, std::string &signature) {
    return UnwrapSignatureField(UpToFirstZero(field), key, signature);
}

Status CheckSignatureSize(const std::string &signature) {
    if (signature.size() > SIGNATURE_BYTE_LIMIT) {
        return {KT_RESULT_SIGNATURE_REFUSED, "the signature has more than 6144 bytes",
                SIGNATURE_BYTE_LIMIT};
    }
    return {};
}

namespace {

// The record unwrapped, split and its picture unwrapped. The picture lies inside the record as
// base64, so it reaches at most 3/4 of the record's length, which reaches at most 3/4 of the
// text's: the record's keystream past the kept part is kept that far for it, and RC4 runs over
// those bytes once.
Status UnwrapRecordAndPicture(DecodedRecord &decoded, const PayloadKey &key) {
    ConversionProgress &progress = decoded.progress;
    const SharedKeystreamTail tail(key,
                                   Base64DecodedBound(Base64DecodedBound(decoded.record.size())));
    Status status = UnwrapRecord(decoded.record, key);
    if (status.Ok()) {
        progress.stage = KT_STAGE_SPLIT;
        status = SplitRecord(decoded.record, decoded.fields);
    }
    if (status.Ok()) {
        progress.stage = KT_STAGE_PICTURE;
        status = decoded.place == PicturePlace::InRecord
                     ? UnwrapPictureInRecord(decoded, key)
                     : UnwrapPictureField(decoded.fields[RECORD_SEAL_IMAGE], key,
                                          decoded.picture.Buffer());
    }
    return status;
}

}  // namespace

Status DecodeRecord(std::string &inputText, const PayloadKey &key, DecodedRecord &decoded) {
    ConversionProgress &progress = decoded.progress;
    progress.stage = KT_STAGE_UNWRAP;
    if (&inputText != &decoded.record) {
        decoded.record.swap(inputText);
    }
    Status status = UnwrapRecordAndPicture(decoded, key);
    if (status.Ok()) {
        status =
            ResavePicture(decoded.picture, progress.resaverResult, progress.resaverSystemError);
        progress.pictureResaved = status.Ok();
    }
    if (status.Ok()) {
        progress.stage = KT_STAGE_SIGNATURE;
        status = UnwrapSignatureField(decoded.fields[RECORD_SIGNATURE], key, decoded.signature);
    }
    if (status.Ok()) {
        status = CheckSignatureSize(decoded.signature);
    }
    return status;
}

}  // namespace vizizovive
