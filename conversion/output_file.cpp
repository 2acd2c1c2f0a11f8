#include "conversion/output_file.h"

#include "codecs/fields.h"
#include "conversion/scoped_file_removal.h"
#include "platform/file.h"

namespace vizizovive {

namespace {

std::string PartialFileName(const char *path) {
    std::string guidText;
    if (!MakeGuidText(guidText)) {
        throw platform::FileError(platform::FileOperation::Create, path,
                                  "no unique name for the new file could be made");
    }
    return std::string(path) + "." + guidText + ".partial";
}

}  // namespace

void WriteFileWhole(const char *path, const std::string &text) {
    const std::string partial = PartialFileName(path);
    ScopedFileRemoval removal(partial);
    platform::File file;
    file.Open(partial.c_str(), platform::OpenMode::CreateNew);
    removal.Arm();
    file.Write(text.data(), text.size());
    file.Close();
    platform::MoveFileReplacing(partial.c_str(), path);
    removal.Disarm();
}

}  // namespace vizizovive
