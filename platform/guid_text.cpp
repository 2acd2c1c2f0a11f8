#include "platform/guid.h"

namespace vizizovive::platform {

namespace {

// Writes value as digits uppercase hexadecimal digits, most significant first; returns the
// position behind them. Every conversion names its picture so: printf's parsing of a format
// cost more than the rest of the name.
char *PutHex(char *out, unsigned value, int digits) {
    static const char HEX_DIGITS[] = "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = HEX_DIGITS[value & 0xF];
        value >>= 4;
    }
    return out + digits;
}

}  // namespace

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX": data1, data2, data3, the first two bytes of data4,
// then its other six.
void WriteGuidText(const Guid &guid, std::string &out) {
    char text[36];
    char *at = PutHex(text, guid.data1, 8);
    *at++ = '-';
    at = PutHex(at, guid.data2, 4);
    *at++ = '-';
    at = PutHex(at, guid.data3, 4);
    *at++ = '-';
    for (int i = 0; i < 8; ++i) {
        if (i == 2) {
            *at++ = '-';
        }
        at = PutHex(at, guid.data4[i], 2);
    }
    out.assign(text, sizeof text);
}

Status MakeGuidText(std::string &out) {
    Guid guid{};
    out.clear();
    const Status created = CreateGuid(guid);
    if (created.Ok()) {
        WriteGuidText(guid, out);
    }
    return created;
}

}  // namespace vizizovive::platform
