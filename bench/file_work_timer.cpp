// file_work_timer INPUT FOLDER OUTPUT COUNT: the file work of converting INPUT (a record whose
// picture is not a GIF) with plain system calls, COUNT times after a few unmeasured ones; prints
// the median time of one in microseconds. Each time: the input read whole without sharing; a
// picture of 9/16 of the input's size (the sweep's records) written under a new name in FOLDER,
// its first bytes read by path (as the re-saver judges a picture that is no GIF), read back whole
// and deleted; an output of the input's size written beside OUTPUT and moved over it. The buffers
// keep their capacity from one time to the next, as the conversion keeps its own.
// bench/size_sweep.sh runs it beside each size's conversions: the floor of the cost per byte.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/floor_file_calls.h"

namespace {

using namespace vizizovive::bench;

constexpr std::size_t GIF_STAMP_BYTES = 6;

struct Buffers {
    std::string input;
    std::string picture;
    std::string output;
};

void FileWorkOnce(const char *input, int folder, const std::string &outputFolder,
                  const char *output, std::size_t count, Buffers &buffers) {
    ReadInputAt(AT_FDCWD, input, buffers.input);
    buffers.picture.resize(buffers.input.size() * 9 / 16, 'p');
    const std::string name = PictureName(count);
    WriteNewAt(folder, name.c_str(), buffers.picture);
    const int judged = ::openat(folder, name.c_str(), O_RDONLY);
    char stamp[GIF_STAMP_BYTES];
    if (judged < 0 || ::read(judged, stamp, sizeof stamp) < 0) {
        std::abort();
    }
    ::close(judged);
    ReadWholeAt(folder, name.c_str(), buffers.picture);
    ::unlinkat(folder, name.c_str(), 0);
    buffers.output.resize(buffers.input.size(), 'o');
    const std::string staged = outputFolder + ".staged-output";
    WriteNewAt(AT_FDCWD, staged.c_str(), buffers.output);
    if (::rename(staged.c_str(), output) != 0) {
        std::abort();
    }
}

std::string FolderOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: file_work_timer INPUT FOLDER OUTPUT COUNT\n");
        return 2;
    }
    const int folder = ::open(argv[2], O_RDONLY | O_DIRECTORY);
    const int count = std::atoi(argv[4]);
    if (folder < 0 || count < 1) {
        std::fprintf(stderr, "file_work_timer: cannot use folder %s or count %s\n", argv[2],
                     argv[4]);
        return 1;
    }
    const std::string outputFolder = FolderOf(argv[3]);
    Buffers buffers;
    std::vector<double> times;
    for (int i = -5; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        FileWorkOnce(argv[1], folder, outputFolder, argv[3], static_cast<std::size_t>(i + 5),
                     buffers);
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        if (i >= 0) {
            times.push_back(took.count());
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("%.1f\n", times[times.size() / 2]);
    ::close(folder);
    return 0;
}
