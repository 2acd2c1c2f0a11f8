#include "platform/code_page.h"

#include <atomic>

namespace vizizovive::platform {

namespace {

constexpr bool IsLeadByteOf(int codePage, unsigned char byte) {
    switch (codePage) {
        case 936:  // Simplified Chinese (GBK)
        case 949:  // Korean
        case 950:  // Traditional Chinese (Big5)
            return byte >= 0x81 && byte <= 0xFE;
        case 932:  // Japanese (Shift JIS)
            // The gap from 0xA0 to 0xDF holds single bytes: 0xB1 stands alone here, while under
            // 936 it begins a pair.
            return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        case 1361:  // Korean (Johab)
            return (byte >= 0x84 && byte <= 0xD3) || (byte >= 0xD8 && byte <= 0xDE) ||
                   (byte >= 0xE0 && byte <= 0xF9);
        default:
            return false;
    }
}

bool IsDoubleByte(int codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 ||
           codePage == 1361;
}

// The single-byte code pages of Windows: every byte is a character of its own.
constexpr int CODE_PAGE_SINGLE_BYTE[] = {
    437,  720,   737,   775,   850,   852,   855,   857,   858,   860,   861,   862,   863,
    864,  865,   866,   869,   874,   1250,  1251,  1252,  1253,  1254,  1255,  1256,  1257,
    1258, 20127, 28591, 28592, 28593, 28594, 28595, 28596, 28597, 28598, 28599, 28603, 28605};

bool IsSingleByte(int codePage) {
    for (int known : CODE_PAGE_SINGLE_BYTE) {
        if (known == codePage) {
            return true;
        }
    }
    return false;
}

// One 256-entry table for each distinct set of lead bytes, indexed by the byte itself. 936, 949
// and 950 share a table because IsLeadByteOf gives them the same range; singleByte stays all zero,
// since no byte there begins a pair.
struct LeadByteTables {
    unsigned char chinese[256]{};   // 936, 949, 950
    unsigned char japanese[256]{};  // 932
    unsigned char johab[256]{};     // 1361
    unsigned char singleByte[256]{};
    constexpr LeadByteTables() {
        for (int byte = 0; byte < 256; ++byte) {
            chinese[byte] = IsLeadByteOf(936, static_cast<unsigned char>(byte)) ? 1 : 0;
            japanese[byte] = IsLeadByteOf(932, static_cast<unsigned char>(byte)) ? 1 : 0;
            johab[byte] = IsLeadByteOf(1361, static_cast<unsigned char>(byte)) ? 1 : 0;
        }
    }
};

// Made by the compiler: ready before any code of the library runs.
constexpr LeadByteTables knownTables{};

// The host's choice; 0 until it makes one, and the system's code page applies.
std::atomic<int> hostCodePage{0};

const unsigned char *KnownLeadByteTable(int codePage) {
    switch (codePage) {
        case 936:
        case 949:
        case 950:
            return knownTables.chinese;
        case 932:
            return knownTables.japanese;
        case 1361:
            return knownTables.johab;
        default:
            return knownTables.singleByte;
    }
}

}  // namespace

const unsigned char *LeadByteTable() {
    // Loaded once into a local, so the test and the lookup use the same value even when another
    // thread stores a new one between them. Relaxed order is enough: no other data is published
    // with the number.
    const int chosen = hostCodePage.load(std::memory_order_relaxed);
    return chosen != 0 ? KnownLeadByteTable(chosen) : SystemLeadByteTable();
}

bool IsLeadByte(unsigned char byte) {
    return LeadByteTable()[byte] != 0;
}

#ifdef VIZIZOVIVE_TEST_SEAMS
int ActiveCodePage() {
    const int chosen = hostCodePage.load(std::memory_order_relaxed);
    return chosen != 0 ? chosen : SystemCodePage();
}
#endif

bool IsKnownCodePage(int codePage) {
    return IsDoubleByte(codePage) || IsSingleByte(codePage);
}

// POSIX's system table; on Windows, where the system gives its own, only the tests call it.
// cppcheck-suppress unusedFunction
const unsigned char *KnownCodePageLeadBytes(int codePage) {
    return IsKnownCodePage(codePage) ? KnownLeadByteTable(codePage) : nullptr;
}

Status SetActiveCodePage(int codePage) {
    // The check comes before the store, so hostCodePage holds only 0 or a listed code page, and a
    // refused value leaves the former choice in force. 0 is refused as well: a choice, once made,
    // can be replaced but not withdrawn.
    if (!IsKnownCodePage(codePage)) {
        return {STATUS_REFUSED, "a code page whose lead bytes are unknown", 0};
    }
    hostCodePage.store(codePage, std::memory_order_relaxed);
    return {};
}

}  // namespace vizizovive::platform
