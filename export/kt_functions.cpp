// The exported functions: KTConverToBStyleMergeData, which turns every failure into its result
// code and trace, and the settings a host may make.
#include <cstring>
#include <new>

#include "VIZizoVive.h"
#include "conversion/convert.h"
#include "conversion/trace_lines.h"
#include "platform/code_page.h"
#include "platform/trace.h"
#include "secrets/host_key.h"

namespace vizizovive {

namespace {

constexpr std::size_t TRACE_DESCRIPTION_ROOM = 1024;

// The description goes through a fixed buffer, so reporting a lack of memory needs none.
void TraceDescription(const char *text) {
    char description[TRACE_DESCRIPTION_ROOM] = {};
    std::strncpy(description, text, TRACE_DESCRIPTION_ROOM - 1);
    platform::WriteTraceLine(description);
}

// Every result but 0 is traced here, just before the conversion returns it: 404 by what
// failed, the others by their result line.
int Refuse(const Status &status) {
    if (status.code == KT_RESULT_FILE_OR_MEMORY_ERROR) {
        TraceDescription(status.what);
    } else {
        TraceResult(status.code);
    }
    return status.code;
}

}  // namespace

}  // namespace vizizovive

using namespace vizizovive;

extern "C" KT_API int KT_CALL KTConverToBStyleMergeData(const char *inputPath,
                                                        const char *outputPath) {
    platform::WriteTraceLine(TRACE_START);
    if (inputPath == nullptr || outputPath == nullptr) {
        return Refuse({KT_RESULT_FILE_OR_MEMORY_ERROR,
                       inputPath == nullptr
                           ? "KTConverToBStyleMergeData: inputPath is a null pointer"
                           : "KTConverToBStyleMergeData: outputPath is a null pointer",
                       0});
    }
    // The system's failures and a lack of memory leave ConvertFile as exceptions, which become a
    // Status here, once. Everything the conversion holds is released by its owners as the error
    // leaves ConvertFile, before a clause here runs.
    try {
        const Status converted = ConvertFile(inputPath, outputPath);
        return converted.Ok() ? KT_RESULT_OK : Refuse(converted);
    } catch (const std::bad_alloc &) {
        return Refuse({KT_RESULT_FILE_OR_MEMORY_ERROR, "Out of memory.", 0});
    } catch (const std::exception &error) {
        return Refuse({KT_RESULT_FILE_OR_MEMORY_ERROR, error.what(), 0});
    }
}

extern "C" KT_API int KT_CALL KTSetPayloadKey(const unsigned char *key, int length) {
    return SetHostPayloadKey(key, length).Ok() ? 0 : 1;
}

extern "C" KT_API const char *KT_CALL KTVersion(void) {
    return VIZIZOVIVE_VERSION_TEXT;
}

extern "C" KT_API void KT_CALL KTSetTraceSink(KTTraceSink sink) {
    platform::SetTraceSink(sink);
}

#if !defined(_WIN32)
extern "C" KT_API int KT_CALL KTSetCodePage(int codePage) {
    return platform::SetActiveCodePage(codePage).Ok() ? 0 : 1;
}
#endif
