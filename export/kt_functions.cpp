// The exported functions: the conversions from files and from memory, which turn every failure
// into its result code and trace, the buffers they hand out, and the settings a host may make.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <new>

#include "VIZizoVive.h"
#include "conversion/convert.h"
#include "conversion/trace_lines.h"
#include "platform/code_page.h"
#include "platform/trace.h"
#include "secrets/host_key.h"
#include "secrets/leftover_wipe.h"
#include "secrets/secret_memory.h"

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

// A conversion's result code. The system's failures and a lack of memory leave the conversion
// as exceptions, which become a Status here, once. Everything the conversion holds is released
// by its owners as the error leaves it, before a clause here runs.
template <typename Conversion>
int Converted(Conversion convert) {
    try {
        const Status converted = convert();
        return converted.Ok() ? KT_RESULT_OK : Refuse(converted);
    } catch (const std::bad_alloc &) {
        return Refuse({KT_RESULT_FILE_OR_MEMORY_ERROR, "Out of memory.", 0});
    } catch (const std::exception &error) {
        return Refuse({KT_RESULT_FILE_OR_MEMORY_ERROR, error.what(), 0});
    }
}

// A buffer handed to the host holds its size in a header before the text, so that
// KTFreeBuffer can wipe it all; the header keeps the text as aligned as malloc's memory.
constexpr std::size_t HANDED_HEADER = sizeof(std::max_align_t);

char *HandOut(const std::string &text) {
    const std::size_t size = HANDED_HEADER + text.size() + 1;
    auto *memory = static_cast<char *>(std::malloc(size));
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    std::memcpy(memory, &size, sizeof size);
    std::memcpy(memory + HANDED_HEADER, text.c_str(), text.size() + 1);
    return memory + HANDED_HEADER;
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
    const int result = Converted([&] { return ConvertFile(inputPath, outputPath); });
    WipeConversionLeftovers();
    return result;
}

extern "C" KT_API int KT_CALL KTConvertBuffer(const char *input, size_t inputLength, char **output,
                                              size_t *outputLength) {
    platform::WriteTraceLine(TRACE_START);
    // Set before any check: a host that frees *output after every call must never meet the
    // buffer of an earlier one.
    if (output != nullptr) {
        *output = nullptr;
    }
    if (outputLength != nullptr) {
        *outputLength = 0;
    }
    if (output == nullptr || outputLength == nullptr || (input == nullptr && inputLength > 0)) {
        return Refuse({KT_RESULT_FILE_OR_MEMORY_ERROR,
                       input == nullptr && inputLength > 0
                           ? "KTConvertBuffer: input is a null pointer"
                           : "KTConvertBuffer: output or outputLength is a null pointer",
                       0});
    }
    std::string text;
    const int result = Converted([&] {
        const Status converted = ConvertText(input, inputLength, text);
        if (converted.Ok()) {
            *output = HandOut(text);
            *outputLength = text.size();
        }
        return converted;
    });
    WipeString(text);
    WipeConversionLeftovers();
    return result;
}

extern "C" KT_API void KT_CALL KTFreeBuffer(char *buffer) {
    if (buffer != nullptr) {
        char *memory = buffer - HANDED_HEADER;
        std::size_t size = 0;
        std::memcpy(&size, memory, sizeof size);
        WipeSecret(memory, size);
        std::free(memory);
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

extern "C" KT_API int KT_CALL KTSetCodePage(int codePage) {
    return platform::SetActiveCodePage(codePage).Ok() ? 0 : 1;
}
