/*
 * Turns an input text into a record, its fields, a picture and a signature, one stage at a time.
 * The payload stages share one helper, which differs between them only in result code and message.
 * InspectRecord chains the stages, returning at the first refusal with what was gathered until
 * then.
 */
#include "conversion/record_stages.h"

#include <cstring>

#include "codecs/base64_decode.h"
#include "codecs/payload.h"
#include "VIZizoVive.h"
#include "conversion/input_text.h"
#include "conversion/merge_data.h"
#include "conversion/record_layout.h"
#include "conversion/scratch.h"

namespace vizizovive {

namespace {

// The text up to its first zero byte, unwrapped; on failure, code and what at the byte where
// the text leaves strict base64.
Status Unwrap(std::string_view text, const PayloadKey &key, int code, const char *what,
              std::string &plain) {
    const void *zero = std::memchr(text.data(), '\0', text.size());
    const std::size_t length =
        zero != nullptr ? static_cast<std::size_t>(static_cast<const char *>(zero) - text.data())
                        : text.size();
    // The text is scanned for the offending byte only after unwrapping has failed, and over the
    // same length, so the position counts from the start of text.
    if (!UnwrapPayloadInto(text.data(), length, key, plain)) {
        const auto *symbols = reinterpret_cast<const unsigned char *>(text.data());
        return {code, what, StrictBase64Stop(symbols, static_cast<std::uint32_t>(length))};
    }
    return {};
}

}  // namespace

Status UnwrapRecord(std::string &text, const PayloadKey &key, std::string &record) {
    RemoveCrLfPairs(text);
    const Status status = Unwrap(text, key, KT_RESULT_INPUT_NOT_UNWRAPPED,
                                 "the input text is not strict base64", record);
    // Released on failure too, and only after Unwrap has finished reading it; the status carries a
    // position, not a view of the text.
    ReleaseScratch(text);
    if (status.Ok()) {
        record.resize(std::strlen(record.c_str()));
    }
    return status;
}

Status SplitRecord(const std::string &record, FieldViews &fields) {
    // The views point into record, so it must stay alive and unchanged while they are used. Fields
    // beyond the 21st are accepted.
    SplitFieldViews(record, FIELD_SEPARATOR, fields);
    if (fields.size() < RECORD_FIELD_COUNT) {
        return {KT_RESULT_TOO_FEW_FIELDS, "the record has fewer than 21 fields", 0};
    }
    return {};
}

Status UnwrapPicture(std::string_view field, const PayloadKey &key, std::string &picture) {
    return Unwrap(field, key, KT_RESULT_IMAGE_NOT_UNWRAPPED, "field 20 is not strict base64",
                  picture);
}

Status UnwrapSignature(std::string_view field, const PayloadKey &key, std::string &signature) {
    return Unwrap(field, key, KT_RESULT_SIGNATURE_REFUSED, "field 17 is not strict base64",
                  signature);
}

Status CheckSignatureSize(const std::string &signature) {
    // 6144 bytes pass and 6145 are refused; the reported position, 6144, is the zero-based offset
    // of the first byte too many.
    if (signature.size() > SIGNATURE_BYTE_LIMIT) {
        return {KT_RESULT_SIGNATURE_REFUSED, "the signature has more than 6144 bytes",
                SIGNATURE_BYTE_LIMIT};
    }
    return {};
}

RecordInspection InspectRecord(const std::string &inputText, const PayloadKey &key) {
    RecordInspection seen;
    std::string record;
    // UnwrapRecord consumes its argument, so it gets a copy, cut at the first zero byte.
    std::string text = inputText.substr(0, std::strlen(inputText.c_str()));
    seen.status = UnwrapRecord(text, key, record);
    if (!seen.status.Ok()) {
        return seen;
    }
    FieldViews views;
    seen.status = SplitRecord(record, views);
    // Stored before the status is checked, so a record refused with 104 still shows the fields it
    // did have.
    seen.fields.assign(views.begin(), views.end());
    if (!seen.status.Ok()) {
        return seen;
    }
    std::string picture;
    seen.status = UnwrapPicture(seen.fields[RECORD_SEAL_IMAGE], key, picture);
    if (!seen.status.Ok()) {
        return seen;
    }
    seen.picture = std::move(picture);
    std::string signature;
    seen.status = UnwrapSignature(seen.fields[RECORD_SIGNATURE], key, signature);
    if (!seen.status.Ok()) {
        return seen;
    }
    seen.status = CheckSignatureSize(signature);
    // Kept even when the size check refuses it: a 106 with a signature present means too long, one
    // without means it did not unwrap.
    seen.signature = std::move(signature);
    return seen;
}

}  // namespace vizizovive
