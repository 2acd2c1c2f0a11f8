// What an operation decided about its input: ok, or the result code the conversion gives for
// it, with what failed and where, as pugixml's xml_parse_result and simdutf's result carry a
// position. The texts are static, so a failure needs no memory to be described.
#pragma once

#include <cstddef>

namespace vizizovive {

struct Status {
    int code = 0;           // 0, or the conversion's result code
    const char *what = "";  // what failed, in a few words; "" when ok
    std::size_t where = 0;  // the byte of the examined text where it failed, where known
    bool Ok() const { return code == 0; }
};

}  // namespace vizizovive
