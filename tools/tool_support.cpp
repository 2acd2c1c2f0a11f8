#include "tools/tool_support.h"

#include <iconv.h>

#include <cstring>
#include <vector>

#include "VIZizoVive.h"
#include "codecs/payload.h"
#include "conversion/output_file.h"
#include "platform/base64_decode.h"
#include "platform/error.h"
#include "platform/file.h"
#include "tools/commands.h"

namespace vizizovive::tools {

std::string ReadBytes(const std::string &path) {
    try {
        return platform::ReadWholeFile(path.c_str());
    } catch (const platform::PlatformError &error) {
        // Open errors name the file already; read errors do not.
        const std::string message = error.what();
        const bool named = message.find(path) != std::string::npos;
        throw CommandError(named ? message : message + " (" + path + ")");
    }
}

void WriteBytes(const std::string &path, const std::string &bytes) {
    try {
        WriteFileWhole(path.c_str(), bytes);
    } catch (const platform::PlatformError &error) {
        throw CommandError(error.what());
    }
}

void ReadKeyFile(const std::string &path, PayloadKey &key) {
    std::string bytes = ReadBytes(path);
    if (bytes.size() != PAYLOAD_KEY_LENGTH) {
        const std::size_t size = bytes.size();
        WipeSecret(&bytes[0], bytes.size());
        throw CommandError("key file \"" + path + "\" holds " + std::to_string(size) +
                           " bytes; a key file holds " + std::to_string(PAYLOAD_KEY_LENGTH));
    }
    std::memcpy(key.MutableBytes(), bytes.data(), PAYLOAD_KEY_LENGTH);
    WipeSecret(&bytes[0], bytes.size());
}

std::string DecodeBase64Text(const std::string &text, const std::string &what) {
    std::uint32_t size = 0;
    const auto length = static_cast<std::uint32_t>(text.size());
    platform::DecodeBase64(text.c_str(), length, nullptr, &size);
    if (size == 0) {
        throw CommandError(what + " is not base64 text");
    }
    std::string bytes(size, '\0');
    platform::DecodeBase64(text.c_str(), length, reinterpret_cast<unsigned char *>(&bytes[0]),
                           &size);
    bytes.resize(size);
    return bytes;
}

bool UnwrapText(const std::string &text, const PayloadKey &key, std::string &plain) {
    unsigned char *bytes = nullptr;
    std::uint32_t length = 0;
    UnwrapPayload(text.c_str(), &bytes, &length, key);
    PayloadBuffer owned(bytes);
    if (owned == nullptr) {
        return false;
    }
    plain.assign(reinterpret_cast<const char *>(owned.get()), length);
    return true;
}

std::string ToUtf8(const std::string &bytes, int codePage) {
    iconv_t converter = iconv_open("UTF-8", ("CP" + std::to_string(codePage)).c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        converter = iconv_open("UTF-8", "ISO-8859-1");
    }
    std::string out;
    std::vector<char> room(bytes.size() * 4 + 16);
    char *in = const_cast<char *>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char *next = room.data();
        std::size_t outLeft = room.size();
        std::size_t result = iconv(converter, &in, &inLeft, &next, &outLeft);
        out.append(room.data(), static_cast<std::size_t>(next - room.data()));
        if (result == static_cast<std::size_t>(-1) && inLeft > 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD for a byte that does not convert
            ++in;
            --inLeft;
        }
    }
    iconv_close(converter);
    return out;
}

std::string Shortened(const std::string &value, std::size_t limit) {
    if (value.size() <= limit) {
        return value;
    }
    return value.substr(0, limit - 16) + "... (" + std::to_string(value.size()) + " bytes)";
}

namespace {

unsigned LittleEndian16(const std::string &b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

unsigned long BigEndian32(const std::string &b, std::size_t at) {
    unsigned long value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(b[at + i]);
    }
    return value;
}

std::string Dimensions(unsigned long width, unsigned long height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// The first start-of-frame marker of a JPEG holds its height and width.
std::string JpegDimensions(const std::string &b) {
    std::size_t at = 2;
    while (at + 9 < b.size() && static_cast<unsigned char>(b[at]) == 0xFF) {
        const unsigned marker = static_cast<unsigned char>(b[at + 1]);
        const unsigned length =
            (static_cast<unsigned char>(b[at + 2]) << 8) | static_cast<unsigned char>(b[at + 3]);
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            const unsigned height = (static_cast<unsigned char>(b[at + 5]) << 8) |
                                    static_cast<unsigned char>(b[at + 6]);
            const unsigned width = (static_cast<unsigned char>(b[at + 7]) << 8) |
                                   static_cast<unsigned char>(b[at + 8]);
            return ", " + Dimensions(width, height);
        }
        at += 2 + length;
    }
    return "";
}

}  // namespace

std::string DescribeImage(const std::string &b) {
    const std::string size = std::to_string(b.size()) + " bytes";
    if (b.size() >= 10 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0)) {
        return size + ", " + b.substr(0, 6) + ", " +
               Dimensions(LittleEndian16(b, 6), LittleEndian16(b, 8));
    }
    if (b.size() >= 24 && b.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0) {
        return size + ", PNG, " + Dimensions(BigEndian32(b, 16), BigEndian32(b, 20));
    }
    if (b.size() >= 4 && b.compare(0, 2, "\xFF\xD8") == 0) {
        return size + ", JPEG" + JpegDimensions(b);
    }
    if (b.size() >= 26 && b.compare(0, 2, "BM") == 0) {
        return size + ", BMP, " +
               Dimensions(LittleEndian16(b, 18) | (LittleEndian16(b, 20) << 16),
                          LittleEndian16(b, 22) | (LittleEndian16(b, 24) << 16));
    }
    return size + ", not a known picture format";
}

void ApplyConversionSettings(const std::string &keyFile, int codePage) {
    if (!keyFile.empty()) {
        PayloadKey key;
        ReadKeyFile(keyFile, key);
        KTSetPayloadKey(key.Bytes(), static_cast<int>(PAYLOAD_KEY_LENGTH));
    }
    if (codePage != 0 && KTSetCodePage(codePage) != 0) {
        throw CommandError("code page " + std::to_string(codePage) + " is not valid");
    }
}

void AddConversionSettingOptions(CLI::App &command, std::string &keyFile, int &codePage) {
    command.add_option("--key", keyFile,
                       "payload key file of 360 bytes (default: $VIZIZOVIVE_KEY_FILE, else "
                       "VIZizoVive.key beside the program)");
    command.add_option("--code-page", codePage,
                       "multibyte code page of the record texts (default 936)");
}

const char *ResultMeaning(int result) {
    switch (result) {
        case KT_RESULT_OK:
            return "the output file has been written";
        case KT_RESULT_INPUT_NOT_UNWRAPPED:
            return "the input text does not unwrap under the key";
        case KT_RESULT_IMAGE_NOT_UNWRAPPED:
            return "field 20, the seal image, does not unwrap";
        case KT_RESULT_TOO_FEW_FIELDS:
            return "the record has fewer than 21 fields";
        case KT_RESULT_NO_TEMP_NAME:
            return "no unique name could be made for the temporary image file";
        case KT_RESULT_SIGNATURE_REFUSED:
            return "field 17, the signature, does not unwrap or has more than 6144 bytes";
        case KT_RESULT_FILE_OR_MEMORY_ERROR:
            return "a file or memory operation failed (see the trace)";
        default:
            return "unknown result";
    }
}

}  // namespace vizizovive::tools
