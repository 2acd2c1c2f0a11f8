// The exported entry: KTConverToBStyleMergeData and the settings a host may make.
#include <cstring>
#include <new>

#include "VIZizoVive.h"
#include "codecs/fields.h"
#include "codecs/payload.h"
#include "codecs/payload_key.h"
#include "conversion/input_text.h"
#include "conversion/merge_data.h"
#include "conversion/output_file.h"
#include "conversion/trace_lines.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/trace.h"

namespace vizizovive {

namespace {

constexpr std::size_t kDescriptionRoom = 1024;

// The description goes through a fixed buffer, so reporting a lack of memory needs none.
void TraceDescription(const char *text) {
    char description[kDescriptionRoom] = {};
    std::strncpy(description, text, kDescriptionRoom - 1);
    platform::WriteTraceLine(description);
}

// The plain record: the unwrapped bytes up to the first zero byte.
std::string UnwrapRecord(const std::string &text, const PayloadKey &key, bool &unwrapped) {
    unsigned char *bytes = nullptr;
    std::uint32_t length = 0;
    UnwrapPayload(text.c_str(), &bytes, &length, key);
    PayloadBuffer plain(bytes);
    unwrapped = plain != nullptr;
    if (!unwrapped) {
        return std::string();
    }
    const auto *begin = reinterpret_cast<const char *>(plain.get());
    const void *zero = std::memchr(begin, '\0', length);
    return std::string(begin, zero ? static_cast<const char *>(zero) : begin + length);
}

int Convert(const char *inputPath, const char *outputPath) {
    MergeDataStage stage;
    stage.BeginMergeData();

    std::string text = ReadInputText(inputPath);
    platform::WriteTraceLine(TRACE_INPUT_READ);
    RemoveCrLfPairs(text);

    PayloadKey key;
    LoadPayloadKey(key);
    bool unwrapped = false;
    std::string record = UnwrapRecord(text, key, unwrapped);
    text = std::string();
    if (!unwrapped) {
        TraceResult(KT_RESULT_INPUT_NOT_UNWRAPPED);
        return KT_RESULT_INPUT_NOT_UNWRAPPED;
    }

    FieldList fields;
    SplitFields(std::move(record), FIELD_SEPARATOR, fields);
    if (fields.size() < RECORD_FIELD_COUNT) {
        TraceResult(KT_RESULT_TOO_FEW_FIELDS);
        return KT_RESULT_TOO_FEW_FIELDS;
    }
    if (int result = stage.AddRecordElements(fields, key)) {
        return result;
    }
    fields.clear();
    const std::string mergeData = stage.FinishMergeData();

    WriteFileWhole(outputPath, mergeData);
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

extern "C" KT_API void KT_CALL KTSetTraceSink(KTTraceSink sink) {
    platform::SetTraceSink(sink);
}

#if !defined(_WIN32)
extern "C" KT_API int KT_CALL KTSetCodePage(int codePage) {
    return platform::SetActiveCodePage(codePage) ? 0 : 1;
}
#endif
