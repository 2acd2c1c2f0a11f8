// The exported functions: the conversions from files and from memory, which turn every failure
// into its result code and trace, the buffers they hand out, and the settings a host may make.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <new>

#include "VIZizoVive.h"
#include "conversion/convert.h"
#include "conversion/trace_lines.h"
#include "export/outcome.h"
#include "platform/error.h"
#include "platform/code_page.h"
#include "platform/trace.h"
#ifdef _WIN32
#include "platform/win32/wide_path.h"
#endif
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

// The outcome's message of a refusal that is not a 404: the result's text, with what the
// stage said and where.
void SetRefusalMessage(const Status &status, CallEnd &end) {
    if (*status.what == '\0') {
        end.SetMessage(KTResultText(status.code));
    } else if (status.where > 0) {
        std::snprintf(end.message, sizeof end.message, "%s (%s, at byte %zu)",
                      KTResultText(status.code), status.what, status.where);
    } else {
        std::snprintf(end.message, sizeof end.message, "%s (%s)", KTResultText(status.code),
                      status.what);
    }
}

int RefuseWith(const Status &status, CallEnd &end) {
    end.result = status.code;
    if (status.code == KT_RESULT_FILE_OR_MEMORY_ERROR) {
        end.SetMessage(status.what);
    } else {
        SetRefusalMessage(status, end);
    }
    return Refuse(status);
}

// A refused argument of the function name: nothing is converted.
int RefuseArgument(const char *name, const char *what, CallEnd &end) {
    char description[TRACE_DESCRIPTION_ROOM / 4];  // a function's name and a few words
    std::snprintf(description, sizeof description, "%s: %s", name, what);
    end.stage = KT_STAGE_ARGUMENTS;
    return RefuseWith({KT_RESULT_FILE_OR_MEMORY_ERROR, description, 0}, end);
}

// A conversion's result code, with how it ended in end. The system's failures and a lack of
// memory leave the conversion as exceptions, which become a Status here, once. Everything the
// conversion holds is released by its owners as the error leaves it, before a clause here runs.
template <typename Conversion>
int Converted(Conversion convert, CallEnd &end) {
    try {
        const Status converted = convert(end.progress);
        end.stage = end.progress.stage;
        if (converted.Ok()) {
            end.SetMessage(KTResultText(KT_RESULT_OK));
            return KT_RESULT_OK;
        }
        return RefuseWith(converted, end);
    } catch (const std::bad_alloc &) {
        end.stage = end.progress.stage;
        return RefuseWith({KT_RESULT_FILE_OR_MEMORY_ERROR, "Out of memory.", 0}, end);
    } catch (const platform::PlatformError &error) {
        end.stage = end.progress.stage;
        end.systemError = error.SystemError();
        end.SetPath(error.Concerns());
        return RefuseWith({KT_RESULT_FILE_OR_MEMORY_ERROR, error.what(), 0}, end);
    } catch (const std::exception &error) {
        end.stage = end.progress.stage;
        return RefuseWith({KT_RESULT_FILE_OR_MEMORY_ERROR, error.what(), 0}, end);
    }
}

constexpr unsigned int KNOWN_OPTIONS = KT_OPTION_REQUIRE_CLEAN_PICTURE;

// What the host's options and outcome allow: null where the call may go on, else why not.
const char *ArgumentRefusal(unsigned int options, const KTOutcome *outcome) {
    if (!OutcomeAccepted(outcome)) {
        return "the outcome's size is smaller than this version's KTOutcome";
    }
    if ((options & ~KNOWN_OPTIONS) != 0) {
        return "an option is not one of the KT_OPTION_ flags";
    }
    return nullptr;
}

ConversionOptions OptionsOf(unsigned int options) {
    ConversionOptions made;
    made.requireCleanPicture = (options & KT_OPTION_REQUIRE_CLEAN_PICTURE) != 0;
    return made;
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

namespace vizizovive {

namespace {

// The conversion from file to file, for every export of it: name is the function the host
// called, which the refusal of a null path names; pathRefusal says why the host's paths could
// not be taken, where they could not.
int ConvertFileFor(const char *name, const char *inputPath, const char *outputPath,
                   unsigned int options, KTOutcome *outcome, const char *pathRefusal = nullptr) {
    platform::WriteTraceLine(TRACE_START);
    CallEnd end;
    int result = 0;
    if (const char *refusal = ArgumentRefusal(options, outcome)) {
        result = RefuseArgument(name, refusal, end);
    } else if (pathRefusal != nullptr) {
        result = RefuseArgument(name, pathRefusal, end);
    } else if (inputPath == nullptr || outputPath == nullptr) {
        result = RefuseArgument(
            name,
            inputPath == nullptr ? "inputPath is a null pointer" : "outputPath is a null pointer",
            end);
    } else {
        result = Converted(
            [&](ConversionProgress &progress) {
                return ConvertFile(inputPath, outputPath, OptionsOf(options), progress);
            },
            end);
        WipeConversionLeftovers();
    }
    ReportOutcome(end, OutcomeAccepted(outcome) ? outcome : nullptr);
    return result;
}

// The conversion from memory to a handed-out buffer, for every export of it.
int ConvertBufferFor(const char *name, const char *input, size_t inputLength, char **output,
                     size_t *outputLength, unsigned int options, KTOutcome *outcome) {
    platform::WriteTraceLine(TRACE_START);
    // Set before any check: a host that frees *output after every call must never meet the
    // buffer of an earlier one.
    if (output != nullptr) {
        *output = nullptr;
    }
    if (outputLength != nullptr) {
        *outputLength = 0;
    }
    CallEnd end;
    int result = 0;
    if (const char *refusal = ArgumentRefusal(options, outcome)) {
        result = RefuseArgument(name, refusal, end);
    } else if (output == nullptr || outputLength == nullptr ||
               (input == nullptr && inputLength > 0)) {
        result = RefuseArgument(name,
                                input == nullptr && inputLength > 0
                                    ? "input is a null pointer"
                                    : "output or outputLength is a null pointer",
                                end);
    } else {
        std::string text;
        result = Converted(
            [&](ConversionProgress &progress) {
                const Status converted =
                    ConvertText(input, inputLength, text, OptionsOf(options), progress);
                if (converted.Ok()) {
                    *output = HandOut(text);
                    *outputLength = text.size();
                }
                return converted;
            },
            end);
        WipeString(text);
        WipeConversionLeftovers();
    }
    ReportOutcome(end, OutcomeAccepted(outcome) ? outcome : nullptr);
    return result;
}

}  // namespace

}  // namespace vizizovive

extern "C" KT_API int KT_CALL KTConverToBStyleMergeData(const char *inputPath,
                                                        const char *outputPath) {
    return ConvertFileFor("KTConverToBStyleMergeData", inputPath, outputPath, 0, nullptr);
}

extern "C" KT_API int KT_CALL KTConvertFileEx(const char *inputPath, const char *outputPath,
                                              unsigned int options, KTOutcome *outcome) {
    return ConvertFileFor("KTConvertFileEx", inputPath, outputPath, options, outcome);
}

#ifdef _WIN32
namespace vizizovive {
namespace {

// A host's UTF-16 paths, carried marked (see platform/win32/wide_path.h) to CreateFileW.
int ConvertWideFor(const char *name, const wchar_t *inputPath, const wchar_t *outputPath,
                   unsigned int options, KTOutcome *outcome) {
    const std::string input = inputPath != nullptr ? platform::MarkedPath(inputPath) : "";
    const std::string output = outputPath != nullptr ? platform::MarkedPath(outputPath) : "";
    const char *refusal =
        (inputPath != nullptr && input.empty()) || (outputPath != nullptr && output.empty())
            ? "a path is not valid UTF-16"
            : nullptr;
    return ConvertFileFor(name, inputPath != nullptr ? input.c_str() : nullptr,
                          outputPath != nullptr ? output.c_str() : nullptr, options, outcome,
                          refusal);
}

}  // namespace
}  // namespace vizizovive

extern "C" KT_API int KT_CALL KTConverToBStyleMergeDataW(const wchar_t *inputPath,
                                                         const wchar_t *outputPath) {
    return ConvertWideFor("KTConverToBStyleMergeDataW", inputPath, outputPath, 0, nullptr);
}

extern "C" KT_API int KT_CALL KTConvertFileExW(const wchar_t *inputPath, const wchar_t *outputPath,
                                               unsigned int options, KTOutcome *outcome) {
    return ConvertWideFor("KTConvertFileExW", inputPath, outputPath, options, outcome);
}
#endif

extern "C" KT_API int KT_CALL KTConvertBuffer(const char *input, size_t inputLength, char **output,
                                              size_t *outputLength) {
    return ConvertBufferFor("KTConvertBuffer", input, inputLength, output, outputLength, 0,
                            nullptr);
}

extern "C" KT_API int KT_CALL KTConvertBufferEx(const char *input, size_t inputLength,
                                                char **output, size_t *outputLength,
                                                unsigned int options, KTOutcome *outcome) {
    return ConvertBufferFor("KTConvertBufferEx", input, inputLength, output, outputLength, options,
                            outcome);
}

extern "C" KT_API int KT_CALL KTLastOutcome(KTOutcome *outcome) {
    return CopyLastOutcome(outcome) ? 0 : 1;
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
