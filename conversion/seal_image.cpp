#include "conversion/seal_image.h"

#include <cstring>

#include "conversion/VIZizoVive.h"
#include "conversion/record_stages.h"
#include "platform/file.h"
#include "platform/guid.h"
#include "platform/scoped_file_removal.h"
#include "platform/temp_path.h"
#include "platform/test_seams.h"

namespace vizizovive {

namespace {

constexpr std::uint32_t TEMP_DIRECTORY_ROOM = 260;

// "%s%s_PIC": the temporary folder, the GUID text, "_PIC". Without a folder from the platform
// the name is relative to the current directory. A folder whose name does not fit the usual
// room is asked for again in the room it needs, rather than dropped.
std::string TemporaryImageName(const std::string &guidText) {
    std::string folder(TEMP_DIRECTORY_ROOM, '\0');
    std::uint32_t needed = platform::GetTempDirectory(&folder[0], TEMP_DIRECTORY_ROOM);
    if (needed > TEMP_DIRECTORY_ROOM) {
        folder.assign(needed, '\0');
        needed = platform::GetTempDirectory(&folder[0], needed);
    }
    folder.resize(std::strlen(folder.c_str()));
    return folder + guidText + "_PIC";
}

}  // namespace

int ResaveSealImage(std::string_view field, const PayloadKey &key, std::string &picture) {
    const Status unwrapped = UnwrapPicture(field, key, picture);
    if (!unwrapped.Ok()) {
        return unwrapped.code;
    }

    std::string guidText;
    if (!platform::MakeGuidText(guidText)) {
        return KT_RESULT_NO_TEMP_NAME;
    }
    const std::string name = TemporaryImageName(guidText);

    // The file is made new and private, never one that is already there, and it goes on
    // every way out of this scope.
    platform::ScopedFileRemoval removal(name);
    {
        platform::File file;
        file.Open(name.c_str(), platform::OpenMode::CreateNewPrivate);
        removal.Arm();
        file.Write(picture.data(), picture.size());
        file.Close();
    }

    // The re-saver's result is not asked for: a picture it cannot re-save stays as it was
    // written, and is embedded so.
    platform::ActiveGifResaver()(name.c_str(), name.c_str());

    // Read with sharing: the picture is this conversion's own, and a re-saver that still holds
    // it open does not keep it from being read.
    platform::ReadWholeFileInto(name.c_str(), picture, platform::OpenMode::ReadShared);
    removal.RemoveNow();
    return KT_RESULT_OK;
}

}  // namespace vizizovive
