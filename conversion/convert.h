// One conversion, from the input file to the output file.
#pragma once

#include <cstddef>
#include <string>

#include "conversion/record_decoding.h"
#include "platform/status.h"

namespace vizizovive {

struct ConversionOptions {
    // A picture that the re-saver did not make clean fails the conversion (107) before any
    // output is made, instead of going into it unchanged.
    bool requireCleanPicture = false;
};

// Reads the input file, decodes its record under the key of the present setting and writes the
// base64 text of its "sealinfo" document to the output file, whole or not at all; traces
// TRACE_INPUT_READ once the input is read and TRACE_SUCCESS once the output is written. What the
// record's decoding refuses is the Status; the system's failures and a lack of memory are
// exceptions (platform::PlatformError, std::bad_alloc). progress says how far it came, however
// it ends.
Status ConvertFile(const char *inputPath, const char *outputPath, const ConversionOptions &options,
                   ConversionProgress &progress);

// The same from the input text in memory (up to its first zero byte) to the output text in
// output, whose memory the caller owns and wipes; traces TRACE_SUCCESS once the text is made.
Status ConvertText(const char *input, std::size_t inputLength, std::string &output,
                   const ConversionOptions &options, ConversionProgress &progress);

}  // namespace vizizovive
