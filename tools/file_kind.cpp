#include "tools/file_kind.h"

#include "conversion/command_face.h"

namespace vizizovive::tools {

namespace {

constexpr char DOCUMENT_START[] = "<sealinfo>";

}  // namespace

bool IsMergeData(const std::string &text) {
    try {
        const std::string decoded = face::DecodeBase64(text.substr(0, text.find('\0')), "text");
        return decoded.compare(0, sizeof DOCUMENT_START - 1, DOCUMENT_START) == 0;
    } catch (const face::FaceError &) {
        return false;  // not base64 at all: neither kind
    }
}

bool IsNoDocument(const std::string &decoded) {
    return decoded.empty() || decoded[0] != '<';
}

}  // namespace vizizovive::tools
