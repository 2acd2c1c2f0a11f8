#include "platform/code_page.h"

#include <atomic>

namespace vizizovive::platform {

namespace {

constexpr int kDefaultCodePage = 936;
std::atomic<int> activeCodePage{kDefaultCodePage};

bool IsLeadByteOf(int codePage, unsigned char byte) {
    switch (codePage) {
        case 936:  // Simplified Chinese (GBK)
        case 949:  // Korean
        case 950:  // Traditional Chinese (Big5)
            return byte >= 0x81 && byte <= 0xFE;
        case 932:  // Japanese (Shift JIS)
            return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        default:
            return false;
    }
}

}  // namespace

bool IsLeadByte(unsigned char byte) {
    return IsLeadByteOf(activeCodePage.load(std::memory_order_relaxed), byte);
}

int ActiveCodePage() {
    return activeCodePage.load(std::memory_order_relaxed);
}

bool SetActiveCodePage(int codePage) {
    if (codePage <= 0) {
        return false;
    }
    activeCodePage.store(codePage, std::memory_order_relaxed);
    return true;
}

}  // namespace vizizovive::platform
