// The batch's file work alone, for bench/batch_floor.sh:
//   batch_floor make-gif WIDTH HEIGHT FRAMES OUT
//       writes a GIF of noise in 64 colours through giflib's own encoder (FRAMES > 1: animated);
//   batch_floor run INPUT-FOLDER OUTPUT-FOLDER PICTURE OUTPUT-SAMPLE THREADS
//       on THREADS threads, for every file of INPUT-FOLDER: reads it (opened without sharing,
//       as an input is), writes PICTURE's bytes under a new name in a folder of the thread's
//       own below TMPDIR, reads them twice and deletes the file, and makes OUTPUT-SAMPLE's
//       bytes unnamed in OUTPUT-FOLDER and links them under the input's name, as a batch's
//       conversions do.
#include <fcntl.h>
#include <sys/file.h>
#include <gif_lib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/floor_file_calls.h"

namespace {

int AppendBytes(GifFileType *gif, const GifByteType *data, int count) {
    static_cast<std::string *>(gif->UserData)->append(reinterpret_cast<const char *>(data), count);
    return count;
}

int MakeGif(int width, int height, int frames, const char *path) {
    std::string bytes;
    int error = 0;
    GifFileType *gif = EGifOpen(&bytes, AppendBytes, &error);
    std::vector<GifColorType> colors(64);
    for (int i = 0; i < 64; ++i) {
        colors[i] = {GifByteType(i * 4), GifByteType(255 - i * 4), GifByteType(i * 2)};
    }
    ColorMapObject *map = GifMakeMapObject(64, colors.data());
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 6, 0, map);
    std::mt19937 random(7);
    std::vector<GifPixelType> row(static_cast<std::size_t>(width));
    for (int frame = 0; frame < frames; ++frame) {
        EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
        for (int y = 0; y < height; ++y) {
            // Runs of one colour, as a stamp's picture has, so that LZW has something to find.
            for (int x = 0; x < width; ++x) {
                row[static_cast<std::size_t>(x)] =
                    static_cast<GifPixelType>((x / 8 + y / 8 + frame + (random() % 16 == 0)) % 64);
            }
            EGifPutLine(gif, row.data(), width);
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    FILE *out = std::fopen(path, "wb");
    const bool written =
        out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return out != nullptr && std::fclose(out) == 0 && written ? 0 : 1;
}

using vizizovive::bench::LinkNew;
using vizizovive::bench::PictureName;
using vizizovive::bench::ReadInputAt;
using vizizovive::bench::ReadWholeAt;
using vizizovive::bench::WriteNewAt;

std::string ReadFile(const std::string &path) {
    std::string bytes;
    ReadWholeAt(AT_FDCWD, path.c_str(), bytes);
    return bytes;
}

int Run(const std::string &inputs, const std::string &outputs, const std::string &picturePath,
        const std::string &samplePath, unsigned threads) {
    const std::string picture = ReadFile(picturePath);
    const std::string output = ReadFile(samplePath);
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(inputs)) {
        names.push_back(entry.path().filename().string());
    }
    std::filesystem::create_directories(outputs);
    const char *temp = std::getenv("TMPDIR");
    std::atomic<std::size_t> next{0};
    // The paths of the inputs and outputs are resolved as the batch gives them to the
    // conversion, and so is the picture's for the re-saver; the conversion's own steps on the
    // picture go through its folder, held open, and each picture has a name of its own.
    auto work = [&] {
        std::string folder = std::string(temp != nullptr ? temp : "/tmp") + "/floor-XXXXXX";
        if (::mkdtemp(&folder[0]) == nullptr) {
            std::abort();
        }
        const int pictures = ::open(folder.c_str(), O_PATH | O_DIRECTORY);
        std::string buffer;
        for (std::size_t i = next++; i < names.size(); i = next++) {
            ReadInputAt(AT_FDCWD, (inputs + "/" + names[i]).c_str(), buffer);
            const std::string name = PictureName(i);
            WriteNewAt(pictures, name.c_str(), picture);
            ReadWholeAt(AT_FDCWD, (folder + "/" + name).c_str(), buffer);
            ReadWholeAt(pictures, name.c_str(), buffer);
            ::unlinkat(pictures, name.c_str(), 0);
            LinkNew(outputs, outputs + "/" + names[i], output);
        }
        ::close(pictures);
        ::rmdir(folder.c_str());
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) {
        pool.emplace_back(work);
    }
    work();
    for (std::thread &thread : pool) {
        thread.join();
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make-gif" && argc == 6) {
        return MakeGif(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
    }
    if (mode == "run" && argc == 7) {
        return Run(argv[2], argv[3], argv[4], argv[5], static_cast<unsigned>(std::atoi(argv[6])));
    }
    std::fprintf(stderr,
                 "usage: batch_floor make-gif W H FRAMES OUT | run IN OUT PICTURE "
                 "OUTPUT-SAMPLE THREADS\n");
    return 2;
}
