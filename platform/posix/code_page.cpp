#include "platform/code_page.h"

namespace vizizovive::platform {

// POSIX has no ANSI code page: the records' own, GBK, is the default.
namespace {
constexpr int CODE_PAGE_DEFAULT = 936;
}

#ifdef VIZIZOVIVE_TEST_SEAMS
int SystemCodePage() {
    return CODE_PAGE_DEFAULT;
}
#endif

const unsigned char *SystemLeadByteTable() {
    return KnownCodePageLeadBytes(CODE_PAGE_DEFAULT);
}

}  // namespace vizizovive::platform
