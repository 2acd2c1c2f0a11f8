/*
 * Fills a buffer from getrandom, asking again for the remainder since one call may give fewer
 * bytes than requested.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>

namespace vizizovive::platform {

Status FillRandom(unsigned char *bytes, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
        const ssize_t read = ::getrandom(bytes + got, count - got, 0);
        // A signal interrupted the call: got is unchanged, so the same request repeats.
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            return {STATUS_REFUSED, "the system gives no random bits", 0};
        }
        got += static_cast<std::size_t>(read);
    }
    return {};
}

}  // namespace vizizovive::platform
