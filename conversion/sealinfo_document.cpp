#include "conversion/sealinfo_document.h"

#include <algorithm>
#include <cstring>

#include "conversion/base64_pieces.h"
#include "conversion/record_layout.h"
#include "encodings/base64_encode.h"
#include "encodings/hex_digits.h"
#include "secrets/secret_memory.h"
#include "xml/escape.h"
#include "xml/xml_doc.h"

namespace vizizovive {

namespace {

// The midpoint of two coordinates: the 32-bit sum (wrapping as the machine adds) halved toward
// zero.
std::int32_t Midpoint(std::string_view first, std::string_view second) {
    auto sum = static_cast<std::uint32_t>(FieldInteger(first)) +
               static_cast<std::uint32_t>(FieldInteger(second));
    return static_cast<std::int32_t>(sum) / 2;
}

// The page after the field's page, in the 32-bit arithmetic of the machine: the largest page
// number wraps round instead of overflowing.
std::int32_t NextPage(std::string_view field) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(FieldInteger(field)) + 1u);
}

// The commit text is made of the record's plain fields: it is made in one allocation of its
// exact size (a string that grows hands its former buffer back to the heap as it is) and wiped
// when it goes, however the document's building ends.
class CommitInfo {
  public:
    explicit CommitInfo(const FieldViews &fields) {
        const std::string_view first = fields[RECORD_COMMIT_FIRST];
        const std::string_view middle = fields[RECORD_COMMIT_MIDDLE];
        const std::string_view last = fields[RECORD_COMMIT_LAST];
        info.reserve(first.size() + middle.size() + last.size() + 2);
        info.append(first).append("@").append(middle).append("@").append(last);
    }
    CommitInfo(const CommitInfo &) = delete;
    CommitInfo &operator=(const CommitInfo &) = delete;
    ~CommitInfo() { WipeString(info); }

    std::string_view Text() const { return info; }

  private:
    std::string info;
};

}  // namespace

namespace {

// The SIGNATURE_DIGITS digits between the brackets.
char *WriteSignatureDigits(const unsigned char *bytes, std::size_t length, char *out) {
    const std::size_t used = std::min(length, SIGNATURE_BYTE_LIMIT);
    out = WriteUpperHexDigits(bytes, used, out);
    std::memset(out, '0', SIGNATURE_DIGITS - 2 * used);
    return out + (SIGNATURE_DIGITS - 2 * used);
}

struct SignatureBytes {
    const unsigned char *bytes;
    std::size_t length;
};

const char SIGNATURE_OPEN[] = "<";
const char SIGNATURE_CLOSE[] = ">";

// The signature's element data is its text as the document holds it: only the brackets are
// markup, so the digits go in without the escaping walk.
std::size_t EscapedSignatureLength() {
    return EscapedLength(SIGNATURE_OPEN, 1) + SIGNATURE_DIGITS + EscapedLength(SIGNATURE_CLOSE, 1);
}

void WriteEscapedSignature(const void *source, char *out) {
    const auto &signature = *static_cast<const SignatureBytes *>(source);
    out = WriteEscaped(SIGNATURE_OPEN, 1, out);
    out = WriteSignatureDigits(signature.bytes, signature.length, out);
    WriteEscaped(SIGNATURE_CLOSE, 1, out);
}

}  // namespace

// The tests' view of the digits the writer writes in place (see sealinfo_document.h).
// cppcheck-suppress unusedFunction
std::string SignatureText(const unsigned char *bytes, std::size_t length) {
    std::string text(SIGNATURE_DIGITS + 2, '\0');
    text.front() = SIGNATURE_OPEN[0];
    WriteSignatureDigits(bytes, length, &text[1]);
    text.back() = SIGNATURE_CLOSE[0];
    return text;
}

namespace {

// CXmlDoc refuses an element only for a name longer than ELEM_NAME_LIMIT bytes, and entering
// only when there is no element; every name here is a short constant and the root is added
// before it is entered, so the document's answers are not asked for.
class SealInfoWriter {
  public:
    explicit SealInfoWriter(CXmlDoc &document) : doc(document) {}

    void Root(const char *name) {
        (void)doc.AddElement(name);
        (void)doc.EnterElement();
    }
    void Number(const char *name, std::int32_t value) { (void)doc.AddElement(name, value); }
    void Text(const char *name, std::string_view text) { (void)doc.AddElementText(name, text); }
    void Base64(const char *name, std::string_view bytes) {
        (void)doc.AddBase64Element(name, reinterpret_cast<const unsigned char *>(bytes.data()),
                                   bytes.size());
    }
    // An element whose base64 data the output writes in place of a one-byte stand-in; none
    // for no bytes, which make "<name/>". Returns the element's index, or NODE_NONE.
    std::int32_t Base64StandIn(const char *name, std::string_view bytes) {
        if (bytes.empty()) {
            Base64(name, bytes);
            return NODE_NONE;
        }
        (void)doc.AddCleanElement(name, 1, WriteStandIn, nullptr);
        return doc.CurrentIndex();
    }
    // The signature's bytes, which decoding held to SIGNATURE_BYTE_LIMIT.
    void Signature(const char *name, const std::string &signature) {
        const SignatureBytes bytes{reinterpret_cast<const unsigned char *>(signature.data()),
                                   signature.size()};
        (void)doc.AddCleanElement(name, EscapedSignatureLength(), WriteEscapedSignature, &bytes);
    }

  private:
    static void WriteStandIn(const void *, char *out) { *out = '='; }

    CXmlDoc &doc;
};

// Returns the index of the picture's element, whose data is a stand-in, or NODE_NONE.
std::int32_t AddSealInfoElements(const DecodedRecord &record, SealInfoWriter &writer) {
    const FieldViews &fields = record.fields;
    writer.Root("sealinfo");
    writer.Number("sealmode", 1);
    const std::int32_t page = NextPage(fields[RECORD_PAGE]);
    writer.Number("startpage", page);
    writer.Number("endpage", page);
    writer.Number("sealxpos", Midpoint(fields[RECORD_X_FIRST], fields[RECORD_X_SECOND]));
    writer.Number("sealypos", Midpoint(fields[RECORD_Y_FIRST], fields[RECORD_Y_SECOND]));
    writer.Text("sealname", fields[RECORD_SEAL_NAME]);
    writer.Text("commitinfo", CommitInfo(fields).Text());
    writer.Text("serial", fields[RECORD_SERIAL]);
    writer.Base64("bs64certname", fields[RECORD_CERT_NAME]);
    const std::int32_t picture = writer.Base64StandIn("bs64sealdata", record.picture.Bytes());
    writer.Signature("signatureinfo", record.signature);
    writer.Text("protectpos", fields[RECORD_PROTECT_POS]);
    writer.Text("sealintime", SealInTime(fields[RECORD_SEAL_IN_TIME]));
    writer.Number("canbedelete", 1);
    writer.Text("computername", fields[RECORD_COMPUTER_NAME]);
    return picture;
}

}  // namespace

SealInfoOutput::SealInfoOutput(const DecodedRecord &record, std::string &documentBuffer,
                               std::string &pieceBuffer)
    : document(documentBuffer), pieces(pieceBuffer) {
    // The text goes back into documentBuffer before anything else can fail, so that the
    // conversion's pool wipes it however the conversion ends.
    CXmlDoc built;
    built.AdoptTextBuffer(std::move(documentBuffer));
    SealInfoWriter writer(built);
    const std::int32_t element = AddSealInfoElements(record, writer);
    if (element != NODE_NONE) {
        const ElementEntry &entry = built.Entry(element);
        pictureAt = static_cast<std::size_t>(entry.start) + entry.StartTagLength();
        picture = record.picture.Bytes();
    }
    documentBuffer = built.TakeDocText();
    if (DocumentSize() > DOC_TEXT_LIMIT) {
        throw std::bad_alloc();
    }
}

// The picture's text takes the stand-in's place.
std::size_t SealInfoOutput::DocumentSize() const {
    return pictureAt == std::string::npos
               ? document.size()
               : document.size() - 1 + Base64EncodedLength(picture.size());
}

std::size_t SealInfoOutput::Size() const {
    return Base64EncodedLength(DocumentSize());
}

// The piece buffer is as long as this conversion's pieces: the conversion's pool wipes each
// buffer over its length, and a small record's output after a large one's wipes a small piece.
void SealInfoOutput::GivePieces(PieceSink sink, void *context) const {
    const std::size_t room = std::min(Size(), OUTPUT_PIECE_ROOM);
    MakeRoomFor(pieces, room);
    pieces.resize(room);
    Base64Pieces encoder(&pieces[0], room, sink, context);
    const auto *text = reinterpret_cast<const unsigned char *>(document.data());
    if (pictureAt == std::string::npos) {
        encoder.Add(text, document.size());
    } else {
        encoder.Add(text, pictureAt);
        encoder.AddBase64Of(reinterpret_cast<const unsigned char *>(picture.data()),
                            picture.size());
        encoder.Add(text + pictureAt + 1, document.size() - pictureAt - 1);
    }
    encoder.Finish();
}

namespace {

void AppendPiece(void *context, const char *piece, std::size_t length) {
    static_cast<std::string *>(context)->append(piece, length);
}

}  // namespace

void SealInfoOutput::Into(std::string &output) const {
    output.clear();
    output.reserve(Size());
    GivePieces(AppendPiece, &output);
}

}  // namespace vizizovive
