#include "platform/guid.h"
#include "platform/test_seams.h"

#include <objbase.h>

#include <cstring>

namespace vizizovive::platform {

// CoCreateGuid needs no initialised COM, so the conversion never touches the apartment of the
// host's thread.
bool CreateGuid(Guid &guid) {
    if (GuidFaultInjected()) {
        return false;
    }
    GUID created;
    if (FAILED(CoCreateGuid(&created))) {
        return false;
    }
    guid.data1 = created.Data1;
    guid.data2 = created.Data2;
    guid.data3 = created.Data3;
    std::memcpy(guid.data4, created.Data4, sizeof guid.data4);
    return true;
}

}  // namespace vizizovive::platform
