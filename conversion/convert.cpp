#include "conversion/convert.h"

#include <cstring>

#include "HandWriteDll.h"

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

// 107 where a clean picture is asked for and the re-saver did not make this one clean.
Status CheckPictureIsClean(const ConversionOptions &options, const ConversionProgress &progress) {
    if (options.requireCleanPicture && progress.resaverResult != HW_OK) {
        return {KT_RESULT_PICTURE_NOT_CLEAN, "the seal picture was not re-saved clean", 0};
    }
    return {};
}

// The input text in the buffers decoded under the key of the present setting, which goes once
// the record is decoded.
Status DecodeInputText(ConversionScratch &buffers, const ConversionOptions &options,
                       DecodedRecord &record) {
    PayloadKey key;
    record.progress.stage = KT_STAGE_KEY;
    LoadPayloadKey(key);
    Status decoded = DecodeRecord(buffers.text, key, record);
    if (decoded.Ok()) {
        record.progress.stage = KT_STAGE_PICTURE;
        decoded = CheckPictureIsClean(options, record.progress);
    }
    return decoded;
}

// The input text in the buffers decoded, and the base64 text of its document given to emit.
template <class Emit>
Status ConvertInputText(ConversionScratch &buffers, const ConversionOptions &options,
                        ConversionProgress &progress, const Emit &emit) {
    // The record is unwrapped in the input text's place, and the picture in the record's.
    DecodedRecord record{buffers.text, buffers.picture, buffers.signature, progress,
                         PicturePlace::InRecord};
    const Status decoded = DecodeInputText(buffers, options, record);
    if (!decoded.Ok()) {
        return decoded;
    }
    progress.stage = KT_STAGE_DOCUMENT;
    const SealInfoOutput output(record, buffers.document, buffers.outputPiece);
    progress.stage = KT_STAGE_OUTPUT;
    emit(output);
    return {};
}

}  // namespace

Status ConvertFile(const char *inputPath, const char *outputPath, const ConversionOptions &options,
                   ConversionProgress &progress) {
    ScratchLease lease;
    ConversionScratch &buffers = lease.Buffers();

    progress.stage = KT_STAGE_INPUT;
    ReadInputText(inputPath, buffers.text);
    lease.NoteInputText();
    platform::WriteTraceLine(TRACE_INPUT_READ);

    const Status converted =
        ConvertInputText(buffers, options, progress, [outputPath](const SealInfoOutput &output) {
            platform::WriteFileWhole(outputPath, output);
        });
    if (!converted.Ok()) {
        return converted;
    }
    platform::WriteTraceLine(TRACE_SUCCESS);
    progress.stage = KT_STAGE_DONE;
    return {};
}

Status ConvertText(const char *input, std::size_t inputLength, std::string &output,
                   const ConversionOptions &options, ConversionProgress &progress) {
    ScratchLease lease;
    ConversionScratch &buffers = lease.Buffers();

    const void *zero = inputLength > 0 ? std::memchr(input, '\0', inputLength) : nullptr;
    buffers.text.assign(input, zero != nullptr ? static_cast<const char *>(zero) - input
                                               : static_cast<std::ptrdiff_t>(inputLength));
    lease.NoteInputText();
    const Status converted =
        ConvertInputText(buffers, options, progress,
                         [&output](const SealInfoOutput &sealInfo) { sealInfo.Into(output); });
    if (!converted.Ok()) {
        return converted;
    }
    platform::WriteTraceLine(TRACE_SUCCESS);
    progress.stage = KT_STAGE_DONE;
    return {};
}

}  // namespace vizizovive
