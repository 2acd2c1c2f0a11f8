// New random GUIDs from the platform's component services.
#pragma once

#include <cstdint>

namespace vizizovive::platform {

struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};

// Prepares the component services of the calling thread; they are never released.
void InitializeComponentServices();

bool CreateGuid(Guid &guid);

}  // namespace vizizovive::platform
