// What an operation decided about its input: ok, or why not, with what failed and where, as
// pugixml's xml_parse_result and simdutf's result carry a position. The texts are static, so a
// failure needs no memory to be described. Every part of the library that can refuse its input
// returns one; the system's failures are exceptions, which the export turns into a Status once.
#pragma once

#include <cstddef>

namespace vizizovive {

// The code of a refusal below the conversion (a text that is not strict base64, a kernel that
// this processor does not run): the conversion gives it the result code of what it was reading.
constexpr int STATUS_REFUSED = -1;

struct [[nodiscard]] Status {
    int code = 0;           // 0; the conversion's result code; or STATUS_REFUSED
    const char *what = "";  // what failed, in a few words; "" when ok
    std::size_t where = 0;  // the byte of the examined text where it failed, where known
    bool Ok() const { return code == 0; }
};

}  // namespace vizizovive
