// SplitFields under code page 936 (first byte even) or a single-byte code page (odd): the fields
// joined with the separator give back the text, and no field holds a separator that begins on a
// character boundary.
#include <string>

#include "encodings/fields.h"
#include "VIZizoVive.h"
#include "fuzz/fuzz_support.h"
#include "platform/code_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) {
        return 0;
    }
    KTSetCodePage(data[0] % 2 == 0 ? 936 : 1252);
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    vizizovive::FieldList fields;
    vizizovive::SplitFields(text, vizizovive::FIELD_SEPARATOR, fields);
    std::string joined;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        joined += (i > 0 ? vizizovive::FIELD_SEPARATOR : "") + fields[i];
    }
    if (fields.empty() || joined != text) {
        vizizovive::fuzzing::Fail("the fields do not join back into the text");
    }
    for (const std::string &field : fields) {
        vizizovive::FieldList again;
        vizizovive::SplitFields(field, vizizovive::FIELD_SEPARATOR, again);
        if (again.size() != 1) {
            vizizovive::fuzzing::Fail("a field still holds a separator");
        }
    }
    return 0;
}
