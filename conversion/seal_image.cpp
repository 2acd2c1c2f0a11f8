#include "conversion/seal_image.h"

#include "VIZizoVive.h"
#include "codecs/base64_encode.h"
#include "codecs/fields.h"
#include "codecs/payload.h"
#include "conversion/scoped_file_removal.h"
#include "conversion/trace_lines.h"
#include "platform/file.h"
#include "platform/temp_path.h"
#include "platform/test_seams.h"

namespace vizizovive {

namespace {

constexpr std::uint32_t kTempDirectoryRoom = 260;

// "%s%s_PIC": the temporary folder, the GUID text, "_PIC". Without a folder from the platform
// the name is relative to the current directory.
std::string TemporaryImageName(const std::string &guidText) {
    char folder[kTempDirectoryRoom] = {};
    platform::GetTempDirectory(folder, kTempDirectoryRoom);
    return std::string(folder) + guidText + "_PIC";
}

}  // namespace

int EncodeSealImage(const std::string &field, const PayloadKey &key, std::string &base64) {
    unsigned char *unwrapped = nullptr;
    std::uint32_t length = 0;
    UnwrapPayload(field.c_str(), &unwrapped, &length, key);
    if (unwrapped == nullptr) {
        TraceResult(KT_RESULT_IMAGE_NOT_UNWRAPPED);
        return KT_RESULT_IMAGE_NOT_UNWRAPPED;
    }
    PayloadBuffer picture(unwrapped);

    std::string guidText;
    if (!MakeGuidText(guidText)) {
        picture.reset();
        TraceResult(KT_RESULT_NO_TEMP_NAME);
        return KT_RESULT_NO_TEMP_NAME;
    }
    const std::string name = TemporaryImageName(guidText);

    // The file is made new and private, never one that is already there, and it goes on
    // every way out of this scope.
    ScopedFileRemoval removal(name);
    {
        platform::File file;
        file.Open(name.c_str(), platform::OpenMode::CreateNewPrivate);
        removal.Arm();
        file.Write(picture.get(), length);
        file.Close();
    }
    picture.reset();

    // The re-saver's result is not asked for: a picture it cannot re-save stays as it was
    // written, and is embedded so.
    platform::ActiveGifResaver()(name.c_str(), name.c_str());

    const std::string resaved = platform::ReadWholeFile(name.c_str());
    removal.RemoveNow();
    base64 = Base64Encode(resaved);
    return KT_RESULT_OK;
}

}  // namespace vizizovive
