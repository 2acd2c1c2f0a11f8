// New random GUIDs from the platform's component services.
#pragma once

#include <cstdint>
#include <string>

namespace vizizovive::platform {

struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};

bool CreateGuid(Guid &guid);

// Fills out with a new GUID as 36 uppercase hexadecimal characters in groups of 8-4-4-4-12 and
// returns 1; empties out and returns 0 when no GUID could be made.
int MakeGuidText(std::string &out);

}  // namespace vizizovive::platform
