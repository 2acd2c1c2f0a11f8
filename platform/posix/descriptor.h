// A descriptor that closes itself, and the rights a new file is asked for: what the POSIX file
// and output code share.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vizizovive::platform {

// A new file that is not private gets what the umask allows of these.
constexpr mode_t FILE_MODE_EVERYONE = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

class Descriptor {
  public:
    explicit Descriptor(int descriptor = -1) : value(descriptor) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    Descriptor(Descriptor &&other) noexcept : value(other.value) { other.value = -1; }
    Descriptor &operator=(Descriptor &&other) noexcept {
        std::swap(value, other.value);
        return *this;
    }
    ~Descriptor() {
        if (value >= 0) {
            ::close(value);
        }
    }

    int Get() const { return value; }
    bool Valid() const { return value >= 0; }
    // Closes now; the error of close, or 0.
    int Close() {
        const int descriptor = value;
        value = -1;
        return descriptor >= 0 && ::close(descriptor) != 0 ? errno : 0;
    }

  private:
    int value;
};

}  // namespace vizizovive::platform
