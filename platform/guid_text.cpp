#include <cstdio>

#include "platform/guid.h"

namespace vizizovive::platform {

Status MakeGuidText(std::string &out) {
    Guid guid{};
    out.clear();
    const Status created = CreateGuid(guid);
    if (!created.Ok()) {
        return created;
    }
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned>(guid.data1), guid.data2, guid.data3, guid.data4[0],
                  guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5],
                  guid.data4[6], guid.data4[7]);
    out = text;
    return {};
}

}  // namespace vizizovive::platform
