// New random GUIDs from the platform's component services.
#pragma once

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace vizizovive::platform {

struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};

// A new GUID; refused when the system gives none.
Status CreateGuid(Guid &guid);

// The GUID as 36 uppercase hexadecimal characters in groups of 8-4-4-4-12.
void WriteGuidText(const Guid &guid, std::string &out);

// Fills out with a new GUID as 36 uppercase hexadecimal characters in groups of 8-4-4-4-12;
// refused, with out emptied, when no GUID could be made.
Status MakeGuidText(std::string &out);

}  // namespace vizizovive::platform
