#include "conversion/picture_resave.h"

#include "conversion/trace_lines.h"

#include <optional>

#include "HandWriteDll.h"
#include "VIZizoVive.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/guid.h"
#include "platform/scoped_file_removal.h"
#include "platform/test_seams.h"
#include "platform/trace.h"
#include "platform/workspace.h"
#include "secrets/wipe.h"

namespace vizizovive {

namespace {

// The picture's file made in the leased folder, or in one made anew when the folder was
// removed from outside; path follows the folder.
void OpenNewPicture(platform::PictureFolderLease &folder, const std::string &fileName,
                    std::string &path, platform::File &file) {
    try {
        file.Open({folder.Held(), fileName.c_str(), path.c_str()},
                  platform::OpenMode::CreateNewPrivate);
    } catch (const platform::PlatformError &) {
        if (!folder.RemakeIfRemoved()) {
            throw;
        }
        path = folder.Folder() + fileName;
        file.Open({folder.Held(), fileName.c_str(), path.c_str()},
                  platform::OpenMode::CreateNewPrivate);
    }
}

// A picture that was not cleaned goes into the output as it came, with whatever it hides: said
// in the trace, though the conversion succeeds.
void TracePictureKept(int resaverResult, int systemError) {
    platform::WriteTraceLine(
        (TRACE_PICTURE_KEPT + PictureKeptReason(resaverResult, systemError)).c_str());
}

}  // namespace

std::string PictureKeptReason(int resaverResult, int systemError) {
    const std::string system =
        systemError != 0 ? " (" + platform::SystemErrorText(systemError) + ")" : "";
    switch (resaverResult) {
        case HW_ERROR_NOT_GIF:
            return "not a GIF that decodes";
        case HW_ERROR_TOO_LARGE:
            return "HandWriteDll declines a GIF beyond its budget (more than 4096 x 4096 pixels, "
                   "4,096 frames or 16,384 extension blocks)";
        case HW_ERROR_CANNOT_KEEP:
            return "HandWriteDll cannot write it again without changing its pixels";
        case HW_ERROR_READ_SOURCE:
            return "HandWriteDll could not read it" + system;
        case HW_ERROR_WRITE:
            return "HandWriteDll could not write it again" + system;
        default:
            return "the re-save failed (HandWriteDll's code " + std::to_string(resaverResult) + ")";
    }
}

Status ResavePicture(PictureBytes &picture, int &resaverResult, int &systemError) {
    std::string guidText;
    if (!platform::MakeGuidText(guidText).Ok()) {
        return {KT_RESULT_NO_TEMP_NAME, "no GUID could be made for the picture's file", 0};
    }
    // The picture's path is the folder, then the GUID text, then "_PIC". The folder is this
    // conversion's own in the process's private workspace, which no other user can list or
    // enter. The conversion's own steps on the file go through the folder held open; the
    // re-saver is given the path.
    platform::PictureFolderLease folder;
    const std::string fileName = guidText + "_PIC";
    std::string path = folder.Folder() + fileName;

    // The file is made new and private, never one that is already there, and from then on it
    // goes on every way out of this scope (after it is closed: the removal is made before the
    // file and so goes after it). Making the removal in place allocates nothing, so a file once
    // made is never left behind for want of memory.
    std::optional<platform::ScopedFileRemoval> removal;
    {
        platform::File file;
        OpenNewPicture(folder, fileName, path, file);
        removal.emplace(folder.Held(), fileName, path);
        removal->Arm();
        file.Write(picture.Bytes().data(), picture.Bytes().size());
        file.Close();
    }
    // The file holds the picture now. The re-saved one is read back over these bytes, and a
    // string that must grow for it lets its former room go as it is: hidden data and all.
    WipeSecret(picture.Memory(), picture.Bytes().size());

    // The conversion goes on whatever the re-saver says: a picture it cannot re-save stays as
    // it was written, and is embedded so.
    platform::ClearSystemError();
    resaverResult = platform::ActiveGifResaver()(path.c_str(), path.c_str());
    systemError = resaverResult != HW_OK ? platform::LastSystemError() : 0;

    // Read with sharing: the picture is this conversion's own, and a re-saver that still holds
    // it open does not keep it from being read.
    picture.Became(platform::ReadWholeFileIntoEither(
        {folder.Held(), fileName.c_str(), path.c_str()}, picture.Room(), picture.RoomSize(),
        picture.Buffer(), platform::OpenMode::ReadShared));
    removal->RemoveNow();
    if (resaverResult != HW_OK) {
        TracePictureKept(resaverResult, systemError);
    }
    return {};
}

}  // namespace vizizovive
