#include "conversion/convert.h"

#include <cstring>

#include "conversion/input_text.h"
#include "conversion/key_lookup.h"
#include "conversion/record_decoding.h"
#include "conversion/scratch.h"
#include "conversion/sealinfo_document.h"
#include "conversion/trace_lines.h"
#include "platform/output_file.h"
#include "platform/trace.h"

namespace vizizovive {

namespace {

// The input text in the buffers, decoded under the key of the present setting, into the base64
// text of its document in its place.
Status ConvertInputText(ConversionScratch &buffers) {
    PayloadKey key;
    LoadPayloadKey(key);
    DecodedRecord record{buffers.record, buffers.picture, buffers.signature};
    const Status decoded = DecodeRecord(buffers.text, key, record);
    if (!decoded.Ok()) {
        return decoded;
    }
    BuildSealInfoDocument(record, buffers.document);
    // The fields are views into the record; a large record and picture go before the output,
    // the largest buffer, is made (a large input text went once it was unwrapped).
    record.fields.clear();
    ShrinkOversized(buffers.record);
    ShrinkOversized(buffers.picture);
    EncodeSealInfoDocument(buffers.document, buffers.text);
    return {};
}

}  // namespace

Status ConvertFile(const char *inputPath, const char *outputPath) {
    ScratchLease lease;
    ConversionScratch &buffers = lease.Buffers();

    ReadInputText(inputPath, buffers.text);
    platform::WriteTraceLine(TRACE_INPUT_READ);

    const Status converted = ConvertInputText(buffers);
    if (!converted.Ok()) {
        return converted;
    }
    platform::WriteFileWhole(outputPath, buffers.text);
    platform::WriteTraceLine(TRACE_SUCCESS);
    return {};
}

Status ConvertText(const char *input, std::size_t inputLength, std::string &output) {
    ScratchLease lease;
    ConversionScratch &buffers = lease.Buffers();

    const void *zero = inputLength > 0 ? std::memchr(input, '\0', inputLength) : nullptr;
    buffers.text.assign(input, zero != nullptr ? static_cast<const char *>(zero) - input
                                               : static_cast<std::ptrdiff_t>(inputLength));
    const Status converted = ConvertInputText(buffers);
    if (!converted.Ok()) {
        return converted;
    }
    output.assign(buffers.text);
    platform::WriteTraceLine(TRACE_SUCCESS);
    return {};
}

}  // namespace vizizovive
