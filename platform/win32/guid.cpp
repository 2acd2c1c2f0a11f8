#include "platform/guid.h"
#include "platform/test_seams.h"

#include <objbase.h>

#include <cstring>

namespace vizizovive::platform {

// CoCreateGuid needs no initialised COM, so the conversion never touches the apartment of the
// host's thread.
Status CreateGuid(Guid &guid) {
    if (GuidFaultInjected()) {
        return {STATUS_REFUSED, "no GUID could be made", 0};
    }
    GUID created;
    if (FAILED(CoCreateGuid(&created))) {
        return {STATUS_REFUSED, "no GUID could be made", 0};
    }
    guid.data1 = created.Data1;
    guid.data2 = created.Data2;
    guid.data3 = created.Data3;
    std::memcpy(guid.data4, created.Data4, sizeof guid.data4);
    return {};
}

}  // namespace vizizovive::platform
