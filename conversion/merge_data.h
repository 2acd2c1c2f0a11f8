// The merge-data stage: builds the "sealinfo" document from the fields of a seal record.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "codecs/fields.h"
#include "codecs/payload_key.h"
#include "conversion/record_layout.h"
#include "xml/xml_doc.h"

namespace vizizovive {

// Signature bytes fill at most this many hexadecimal digits of "signatureinfo".
constexpr std::size_t SIGNATURE_DIGITS = 12288;
constexpr std::size_t SIGNATURE_BYTE_LIMIT = SIGNATURE_DIGITS / 2;

class MergeDataStage {
  public:
    MergeDataStage() = default;
    MergeDataStage(const MergeDataStage &) = delete;
    MergeDataStage &operator=(const MergeDataStage &) = delete;

    // Creates the document with its root "sealinfo", enters it and adds "sealmode". Its text
    // grows in textBuffer's memory, and the re-saved picture passes through pictureBuffer.
    void BeginMergeData(std::string &textBuffer, std::string &pictureBuffer);

    // Adds the elements from "startpage" to "computername" from at least RECORD_FIELD_COUNT
    // fields. Returns 0, or 102, 105 or 106 (which the driver traces).
    int AddRecordElements(const FieldViews &fields, const PayloadKey &key);

    // The base64 text of the whole document into output; the document is gone afterwards and
    // its text is back in textBuffer.
    void FinishMergeData(std::string &output);

  private:
    int AddSignatureElement(std::string_view field, const PayloadKey &key);

    std::unique_ptr<CXmlDoc> document;
    std::string *documentBuffer = nullptr;
    std::string *picture = nullptr;
};

// What atoi makes of a field: blanks skipped, a sign, decimal digits; 0 without digits. Values
// out of range saturate.
std::int32_t FieldInteger(std::string_view field);

// "<", two uppercase hexadecimal digits per byte, "0" up to SIGNATURE_DIGITS digits, ">".
std::string SignatureText(const unsigned char *bytes, std::size_t length);

// Bytes 3 to 16 (counting from 1) of the time field, or fewer when it is shorter.
std::string_view SealInTime(std::string_view field);

}  // namespace vizizovive
