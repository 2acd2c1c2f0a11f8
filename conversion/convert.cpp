#include "conversion/convert.h"

#include "conversion/input_text.h"
#include "conversion/key_lookup.h"
#include "conversion/record_decoding.h"
#include "conversion/scratch.h"
#include "conversion/sealinfo_document.h"
#include "conversion/trace_lines.h"
#include "platform/output_file.h"
#include "platform/trace.h"

namespace vizizovive {

Status ConvertFile(const char *inputPath, const char *outputPath) {
    ScratchLease lease;
    ConversionScratch &buffers = lease.Buffers();

    ReadInputText(inputPath, buffers.input);
    platform::WriteTraceLine(TRACE_INPUT_READ);

    PayloadKey key;
    LoadPayloadKey(key);
    DecodedRecord record{buffers.record, buffers.picture, buffers.signature};
    const Status decoded = DecodeRecord(buffers.input, key, record);
    if (!decoded.Ok()) {
        return decoded;
    }
    WriteSealInfoDocument(record, buffers.document, buffers.output);
    // The fields are views into the record, which goes before the output is written.
    record.fields.clear();
    ShrinkOversized(buffers.record);
    ShrinkOversized(buffers.picture);

    platform::WriteFileWhole(outputPath, buffers.output);
    platform::WriteTraceLine(TRACE_SUCCESS);
    return {};
}

}  // namespace vizizovive
