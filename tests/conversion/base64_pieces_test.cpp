// The base64 text of a text that comes in pieces, given out in pieces: whatever the pieces that
// come in and the room of those that go out, what goes out is the base64 text of the whole, an
// element's base64 data included, as an outside decoder reads it.
#include "conversion/base64_pieces.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "encodings/base64_encode.h"
#include "tests/support/test_support.h"

namespace vizizovive::testing {
namespace {

using Sizes = std::initializer_list<std::size_t>;

// Bytes that differ from place to place, so that a piece out of its place shows.
std::string VariedBytes(std::size_t length, unsigned seed) {
    std::string bytes(length, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (char &byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

const unsigned char *Data(const std::string &text) {
    return reinterpret_cast<const unsigned char *>(text.data());
}

struct GivenOut {
    std::vector<std::string> pieces;

    static void Take(void *context, const char *text, std::size_t length) {
        static_cast<GivenOut *>(context)->pieces.emplace_back(text, length);
    }
    std::string Whole() const {
        std::string whole;
        for (const std::string &piece : pieces) {
            whole += piece;
        }
        return whole;
    }
    // Every piece but the last fills the room; none is empty.
    void ExpectFullPieces(std::size_t room) const {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_FALSE(pieces[i].empty()) << "piece " << i;
            if (i + 1 < pieces.size()) {
                EXPECT_EQ(pieces[i].size(), room) << "piece " << i;
            }
        }
    }
};

TEST(Base64Pieces, GiveTheBase64OfTheWholeWhateverThePiecesAndTheRoom) {
    for (const std::size_t length : Sizes{0, 1, 2, 3, 4, 5, 100, 3001}) {
        const std::string text = VariedBytes(length, static_cast<unsigned>(length));
        for (const std::size_t step : Sizes{1, 2, 3, 7, 3001}) {
            for (const std::size_t room : Sizes{4, 8, 12, 4096}) {
                GivenOut out;
                std::vector<char> buffer(room);
                {
                    Base64Pieces encoder(buffer.data(), room, GivenOut::Take, &out);
                    for (std::size_t at = 0; at < length; at += step) {
                        encoder.Add(Data(text) + at, std::min(step, length - at));
                    }
                    encoder.Finish();
                }
                const std::string what = "length " + std::to_string(length) + ", step " +
                                         std::to_string(step) + ", room " + std::to_string(room);
                EXPECT_EQ(out.Whole(), Base64Encode(text)) << what;
                EXPECT_EQ(DecodeBase64Outside(out.Whole()), text) << what;
                out.ExpectFullPieces(room);
            }
        }
    }
}

// The inner text is made in pieces of its own; the bytes before it leave 0, 1 or 2 bytes of a
// group that the inner text completes, and the outer pieces cut through it anywhere.
TEST(Base64Pieces, AddAnElementsBase64DataInItsPlace) {
    const std::size_t inner = 12 * 1024;  // the inner text's piece, in bytes
    for (const std::size_t before : Sizes{0, 1, 2, 5}) {
        for (const std::size_t length :
             Sizes{1, 2, 3, inner - 1, inner, inner + 1, 3 * inner + 2}) {
            const std::string head = VariedBytes(before, 1);
            const std::string bytes = VariedBytes(length, static_cast<unsigned>(length));
            const std::string tail = "</bs64sealdata>";
            for (const std::size_t room : Sizes{4, 1000, 65536}) {
                GivenOut out;
                std::vector<char> buffer(room);
                {
                    Base64Pieces encoder(buffer.data(), room, GivenOut::Take, &out);
                    encoder.Add(Data(head), head.size());
                    encoder.AddBase64Of(Data(bytes), bytes.size());
                    encoder.Add(Data(tail), tail.size());
                    encoder.Finish();
                }
                EXPECT_EQ(DecodeBase64Outside(out.Whole()), head + Base64Encode(bytes) + tail)
                    << before << " bytes before " << length << ", room " << room;
                out.ExpectFullPieces(room);
            }
        }
    }
}

}  // namespace
}  // namespace vizizovive::testing
