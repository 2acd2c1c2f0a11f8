#include "platform/file.h"

namespace vizizovive::platform {

std::string ReadWholeFile(const char *path) {
    File file;
    file.Open(path, OpenMode::ReadExisting);
    std::string bytes(static_cast<std::size_t>(file.GetLength()), '\0');
    bytes.resize(file.Read(&bytes[0], bytes.size()));
    file.Close();
    return bytes;
}

}  // namespace vizizovive::platform
