#include "conversion/record_stages.h"

#include <cstring>

#include "codecs/payload.h"
#include "conversion/VIZizoVive.h"
#include "conversion/input_text.h"
#include "conversion/merge_data.h"
#include "conversion/record_layout.h"

namespace vizizovive {

namespace {

std::optional<std::string> Unwrap(const std::string &text, const PayloadKey &key) {
    return UnwrapPayloadBytes(text.c_str(), std::strlen(text.c_str()), key);
}

}  // namespace

std::optional<std::string> UnwrapRecord(std::string text, const PayloadKey &key) {
    RemoveCrLfPairs(text);
    std::optional<std::string> record = Unwrap(text, key);
    text = std::string();
    if (record) {
        record->resize(std::strlen(record->c_str()));
    }
    return record;
}

int SplitRecord(std::string record, FieldList &fields) {
    SplitFields(std::move(record), FIELD_SEPARATOR, fields);
    return fields.size() < RECORD_FIELD_COUNT ? KT_RESULT_TOO_FEW_FIELDS : KT_RESULT_OK;
}

std::optional<std::string> UnwrapPicture(const std::string &field, const PayloadKey &key) {
    return Unwrap(field, key);
}

std::optional<std::string> UnwrapSignature(const std::string &field, const PayloadKey &key) {
    return Unwrap(field, key);
}

bool SignatureAccepted(const std::optional<std::string> &signature) {
    return signature && signature->size() <= SIGNATURE_BYTE_LIMIT;
}

RecordInspection InspectRecord(const std::string &inputText, const PayloadKey &key) {
    RecordInspection seen;
    seen.record = UnwrapRecord(inputText.substr(0, std::strlen(inputText.c_str())), key);
    if (!seen.record) {
        seen.result = KT_RESULT_INPUT_NOT_UNWRAPPED;
        return seen;
    }
    seen.result = SplitRecord(*seen.record, seen.fields);
    if (seen.result != KT_RESULT_OK) {
        return seen;
    }
    seen.picture = UnwrapPicture(seen.fields[RECORD_SEAL_IMAGE], key);
    if (!seen.picture) {
        seen.result = KT_RESULT_IMAGE_NOT_UNWRAPPED;
        return seen;
    }
    seen.signature = UnwrapSignature(seen.fields[RECORD_SIGNATURE], key);
    if (!SignatureAccepted(seen.signature)) {
        seen.result = KT_RESULT_SIGNATURE_REFUSED;
    }
    return seen;
}

}  // namespace vizizovive
