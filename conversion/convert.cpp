// The exported entry: KTConverToBStyleMergeData and the settings a host may make.
#include <cstring>
#include <new>

#include "codecs/fields.h"
#include "codecs/payload_key.h"
#include "VIZizoVive.h"
#include "conversion/input_text.h"
#include "conversion/key_lookup.h"
#include "conversion/merge_data.h"
#include "conversion/record_stages.h"
#include "conversion/scratch.h"
#include "conversion/trace_lines.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/output_file.h"
#include "platform/trace.h"

namespace vizizovive {

namespace {

constexpr std::size_t TRACE_DESCRIPTION_ROOM = 1024;

// The description goes through a fixed buffer, so reporting a lack of memory needs none.
void TraceDescription(const char *text) {
    char description[TRACE_DESCRIPTION_ROOM] = {};
    std::strncpy(description, text, TRACE_DESCRIPTION_ROOM - 1);
    platform::WriteTraceLine(description);
}

// Every result but 0 and 404 is traced here, just before the conversion returns it.
int Refuse(int result) {
    TraceResult(result);
    return result;
}

int Convert(const char *inputPath, const char *outputPath) {
    ScratchLease lease;
    ConversionScratch &buffers = lease.Buffers();
    MergeDataStage stage;
    stage.BeginMergeData(buffers.document, buffers.picture);

    ReadInputText(inputPath, buffers.input);
    platform::WriteTraceLine(TRACE_INPUT_READ);

    PayloadKey key;
    LoadPayloadKey(key);
    std::string &record = buffers.record;
    Status status = UnwrapRecord(buffers.input, key, record);
    if (!status.Ok()) {
        return Refuse(status.code);
    }

    FieldViews fields;
    status = SplitRecord(record, fields);
    if (!status.Ok()) {
        return Refuse(status.code);
    }
    if (int result = stage.AddRecordElements(fields, key)) {
        return Refuse(result);
    }
    // The fields are views into the record, which goes before the document is encoded.
    fields.clear();
    ReleaseScratch(record);
    stage.FinishMergeData(buffers.output);

    platform::WriteFileWhole(outputPath, buffers.output);
    platform::WriteTraceLine(TRACE_SUCCESS);
    return KT_RESULT_OK;
}

}  // namespace

}  // namespace vizizovive

using namespace vizizovive;

extern "C" KT_API int KT_CALL KTConverToBStyleMergeData(const char *inputPath,
                                                        const char *outputPath) {
    platform::WriteTraceLine(TRACE_START);
    if (inputPath == nullptr || outputPath == nullptr) {
        platform::WriteTraceLine(inputPath == nullptr
                                     ? "KTConverToBStyleMergeData: inputPath is a null pointer"
                                     : "KTConverToBStyleMergeData: outputPath is a null pointer");
        return KT_RESULT_FILE_OR_MEMORY_ERROR;
    }
    // Everything the conversion holds is released by its owners as the error leaves Convert,
    // before a clause here runs.
    try {
        return Convert(inputPath, outputPath);
    } catch (const std::bad_alloc &) {
        TraceDescription("Out of memory.");
    } catch (const std::exception &error) {
        TraceDescription(error.what());
    }
    return KT_RESULT_FILE_OR_MEMORY_ERROR;
}

extern "C" KT_API int KT_CALL KTSetPayloadKey(const unsigned char *key, int length) {
    return SetHostPayloadKey(key, length) ? 0 : 1;
}

extern "C" KT_API const char *KT_CALL KTVersion(void) {
    return VIZIZOVIVE_VERSION_TEXT;
}

extern "C" KT_API void KT_CALL KTSetTraceSink(KTTraceSink sink) {
    platform::SetTraceSink(sink);
}

#if !defined(_WIN32)
extern "C" KT_API int KT_CALL KTSetCodePage(int codePage) {
    return platform::SetActiveCodePage(codePage) ? 0 : 1;
}
#endif
