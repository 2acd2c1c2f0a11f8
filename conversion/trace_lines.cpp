#include "conversion/trace_lines.h"

#include "platform/trace.h"

namespace vizizovive {

std::string ResultTraceLine(int resultCode) {
    return std::string(42, '=') + std::to_string(resultCode);
}

void TraceResult(int resultCode) {
    platform::WriteTraceLine(ResultTraceLine(resultCode).c_str());
}

}  // namespace vizizovive
