#include "export/outcome.h"

#include <cstring>
#include <new>
#include <string_view>

#include "HandWriteDll.h"
#include "conversion/picture_resave.h"
#include "platform/shown_text.h"
#include "platform/system_text.h"
#include "platform/thread_block.h"

namespace vizizovive {

namespace {

static_assert(sizeof(KTOutcome) <= platform::THREAD_BLOCK_SIZE,
              "the thread's last outcome lives in its block");

int PictureFate(const ConversionProgress &progress) {
    if (!progress.pictureResaved) {
        return KT_PICTURE_NONE;
    }
    switch (progress.resaverResult) {
        case HW_OK:
            return KT_PICTURE_CLEAN;
        case HW_ERROR_NOT_GIF:
            return KT_PICTURE_NOT_GIF;
        case HW_ERROR_TOO_LARGE:
            return KT_PICTURE_DECLINED;
        default:
            return KT_PICTURE_RESAVE_FAILED;
    }
}

void CopyCut(const char *text, char (&room)[KT_OUTCOME_TEXT_ROOM]) noexcept {
    std::strncpy(room, text, KT_OUTCOME_TEXT_ROOM - 1);
    room[KT_OUTCOME_TEXT_ROOM - 1] = '\0';
}

// How a text is shown: as the trace sink shows a line (a backslash doubled, so that a name
// holding the text "\x0A" cannot pass for an escaped line break), or as a path that a host
// compares with its own (a backslash as it is: Windows paths hold them).
enum class Backslash { Doubled, Kept };

// Copies the system's text into room as UTF-8, with control bytes shown as the trace sink shows
// them and bytes that are not UTF-8 as \xNN, cut at a character's end. Allocates nothing.
void PutText(const char *systemText, char (&room)[KT_OUTCOME_TEXT_ROOM],
             Backslash backslash = Backslash::Doubled) {
    char converted[platform::UTF8_ROOM_PER_BYTE * KT_OUTCOME_TEXT_ROOM];
    const std::string_view text(
        converted, platform::SystemTextAsUtf8(systemText, std::strlen(systemText), converted,
                                              sizeof converted));
    std::size_t put = 0;
    for (std::size_t at = 0; at < text.size();) {
        char shown[platform::SHOWN_CHARACTER_ROOM + 1] = {};
        std::size_t shownLength = 0;
        std::size_t taken = 1;
        if (text[at] == '\\' && backslash == Backslash::Kept) {
            shown[0] = '\\';
            shownLength = 1;
        } else if (platform::Utf8CharacterLength(text.data(), text.size(), at) == 0) {
            shownLength = platform::ShowByteEscaped(static_cast<unsigned char>(text[at]), shown);
        } else {
            taken = platform::ShowCharacter(text.data(), text.size(), at, shown, shownLength);
        }
        if (put + shownLength >= KT_OUTCOME_TEXT_ROOM) {
            break;
        }
        std::memcpy(room + put, shown, shownLength);
        put += shownLength;
        at += taken;
    }
    room[put] = '\0';
}

KTOutcome *ThreadsLastOutcome() {
    return static_cast<KTOutcome *>(platform::ThisThreadsBlock());
}

// A later library's outcome may be longer: the host's is filled as far as it reaches, its size
// kept.
void FillHosts(const KTOutcome &made, KTOutcome *host) {
    const std::size_t size = host->size;
    std::memcpy(host, &made, sizeof made);
    host->size = size;
}

}  // namespace

void CallEnd::SetPath(const std::string &text) noexcept {
    CopyCut(text.c_str(), path);
}

void CallEnd::SetMessage(const char *text) noexcept {
    CopyCut(text, message);
}

bool OutcomeAccepted(const KTOutcome *outcome) {
    return outcome == nullptr || outcome->size >= sizeof(KTOutcome);
}

void ReportOutcome(const CallEnd &end, KTOutcome *host) {
    KTOutcome made{};
    made.size = sizeof made;
    made.result = end.result;
    made.stage = end.stage;
    made.systemError = end.systemError;
    made.picture = PictureFate(end.progress);
    PutText(end.path, made.path, Backslash::Kept);
    PutText(end.message, made.message);
    if (made.picture != KT_PICTURE_NONE && made.picture != KT_PICTURE_CLEAN) {
        try {
            PutText(PictureKeptReason(end.progress.resaverResult, end.progress.resaverSystemError)
                        .c_str(),
                    made.pictureReason);
        } catch (const std::bad_alloc &) {
            CopyCut("(no memory was left to say why)", made.pictureReason);
        }
    }
    // A thread without a block (no memory was left for it) keeps no last outcome.
    if (KTOutcome *last = ThreadsLastOutcome()) {
        *last = made;
    }
    if (host != nullptr) {
        FillHosts(made, host);
    }
}

bool CopyLastOutcome(KTOutcome *host) {
    if (host == nullptr || !OutcomeAccepted(host)) {
        return false;
    }
    KTOutcome last{};
    if (const KTOutcome *kept = ThreadsLastOutcome()) {
        last = *kept;
    }
    last.size = sizeof last;
    FillHosts(last, host);
    return true;
}

}  // namespace vizizovive
