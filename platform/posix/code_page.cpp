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

struct LeadByteTables {
    unsigned char chinese[256]{};   // 936, 949, 950
    unsigned char japanese[256]{};  // 932
    unsigned char singleByte[256]{};
    LeadByteTables() {
        for (int byte = 0; byte < 256; ++byte) {
            chinese[byte] = IsLeadByteOf(936, static_cast<unsigned char>(byte)) ? 1 : 0;
            japanese[byte] = IsLeadByteOf(932, static_cast<unsigned char>(byte)) ? 1 : 0;
        }
    }
};

}  // namespace

const unsigned char *LeadByteTable() {
    static const LeadByteTables tables;
    switch (activeCodePage.load(std::memory_order_relaxed)) {
        case 936:
        case 949:
        case 950:
            return tables.chinese;
        case 932:
            return tables.japanese;
        default:
            return tables.singleByte;
    }
}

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
