#include "conversion/base64_pieces.h"

#include <algorithm>
#include <cstring>

#include "encodings/base64_encode.h"
#include "secrets/wipe.h"

namespace vizizovive {

namespace {

// The inner text is made in pieces of this many bytes' base64 (16 KiB of text), a whole number
// of groups, so that only the last piece is padded.
constexpr std::size_t INNER_PIECE_BYTES = 12 * 1024;

// The inner text's piece, wiped however the adding ends (a sink that fails to write throws).
struct InnerPiece {
    char text[Base64EncodedLength(INNER_PIECE_BYTES)];
    ~InnerPiece() { WipeSecret(text, sizeof text); }
};

}  // namespace

Base64Pieces::Base64Pieces(char *pieceBuffer, std::size_t pieceRoom, TextSink textSink,
                           void *sinkContext)
    : buffer(pieceBuffer), room(pieceRoom / 4 * 4), sink(textSink), context(sinkContext) {}

Base64Pieces::~Base64Pieces() {
    WipeSecret(held, sizeof held);
}

void Base64Pieces::Add(const unsigned char *bytes, std::size_t length) {
    if (length == 0) {
        return;
    }
    if (heldCount > 0) {
        const std::size_t taken = std::min(length, 3 - heldCount);
        std::memcpy(held + heldCount, bytes, taken);
        heldCount += taken;
        bytes += taken;
        length -= taken;
        if (heldCount < 3) {
            return;
        }
        PutGroups(held, 3);
        heldCount = 0;
    }
    const std::size_t whole = length - length % 3;
    PutGroups(bytes, whole);
    heldCount = length - whole;
    std::memcpy(held, bytes + whole, heldCount);
}

void Base64Pieces::AddBase64Of(const unsigned char *bytes, std::size_t length) {
    InnerPiece piece;
    for (std::size_t done = 0; done < length;) {
        const std::size_t now = std::min(length - done, INNER_PIECE_BYTES);
        WriteBase64(bytes + done, now, piece.text);
        Add(reinterpret_cast<const unsigned char *>(piece.text), Base64EncodedLength(now));
        done += now;
    }
}

void Base64Pieces::Finish() {
    if (heldCount > 0) {
        if (used == room) {
            GiveOut();
        }
        // A room of whole groups always has four bytes left for the padded one.
        WriteBase64(held, heldCount, buffer + used);
        used += 4;
        WipeSecret(held, sizeof held);
        heldCount = 0;
    }
    GiveOut();
}

// Whole groups, as many as the buffer's room takes at a time.
void Base64Pieces::PutGroups(const unsigned char *bytes, std::size_t length) {
    while (length > 0) {
        if (used == room) {
            GiveOut();
        }
        const std::size_t now = std::min(length, (room - used) / 4 * 3);
        WriteBase64(bytes, now, buffer + used);
        used += now / 3 * 4;
        bytes += now;
        length -= now;
    }
}

void Base64Pieces::GiveOut() {
    if (used > 0) {
        sink(context, buffer, used);
        used = 0;
    }
}

}  // namespace vizizovive
