// How an exported conversion ended, as KTOutcome tells it: gathered as the call ends, handed to
// the host where it asked for it, and kept as the calling thread's last for KTLastOutcome.
#pragma once

#include <cstddef>
#include <string>

#include "VIZizoVive.h"
#include "conversion/record_decoding.h"

namespace vizizovive {

// Its texts are the system's (the ANSI code page on Windows), in rooms of their own: a call
// that ran out of memory is reported without any.
struct CallEnd {
    int result = KT_RESULT_OK;
    int stage = KT_STAGE_ARGUMENTS;
    int systemError = 0;
    char path[KT_OUTCOME_TEXT_ROOM] = {};     // the file or folder it concerns, as the
                                              // message names it
    char message[KT_OUTCOME_TEXT_ROOM] = {};  // cut to its room
    ConversionProgress progress;

    void SetPath(const std::string &text) noexcept;
    void SetMessage(const char *text) noexcept;
};

// Whether a host's outcome can be filled: null (none asked for), or one at least as long as
// this version's.
bool OutcomeAccepted(const KTOutcome *outcome);

// Makes the outcome of end, keeps it as the thread's last, and fills the host's (null: none).
void ReportOutcome(const CallEnd &end, KTOutcome *host);

// Fills the host's outcome with the thread's last; false where it cannot be filled.
bool CopyLastOutcome(KTOutcome *host);

}  // namespace vizizovive
