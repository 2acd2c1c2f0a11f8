// The whole conversion of a realistic record beside its I/O floor: the same bytes read and
// written through the same kinds of files with plain system calls and no computation.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <gif_lib.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "encodings/base64_encode.h"
#include "encodings/fields.h"
#include "secrets/rc4.h"
#include "secrets/secret_memory.h"
#include "VIZizoVive.h"
#include "bench/floor_file_calls.h"
#include "bench/seal_pictures.h"

namespace {

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char &byte : bytes) {
        byte = static_cast<char>(random());
    }
    return bytes;
}

// Text for a field: no zero byte and no separator.
std::string RandomText(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string text(size, '\0');
    for (char &c : text) {
        c = static_cast<char>(' ' + random() % 95);
    }
    return text;
}

std::string TestKey() {
    std::string key(KT_PAYLOAD_KEY_LENGTH, '\0');
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return key;
}

std::string Wrap(std::string plain) {
    static const std::string key = TestKey();
    vizizovive::Rc4Transform(reinterpret_cast<unsigned char *>(&plain[0]), plain.size(),
                             reinterpret_cast<const unsigned char *>(key.data()), key.size());
    return vizizovive::Base64Encode(plain);
}

int AppendBytes(GifFileType *gif, const GifByteType *data, int count) {
    static_cast<std::string *>(gif->UserData)->append(reinterpret_cast<const char *>(data), count);
    return count;
}

// A GIF of about 30 KB: 256 colours of noise, which LZW cannot shrink much.
std::string RealGif() {
    std::string bytes;
    int error = 0;
    GifFileType *gif = EGifOpen(&bytes, AppendBytes, &error);
    std::vector<GifColorType> colors(256);
    for (int i = 0; i < 256; ++i)
        colors[i] = {GifByteType(i), GifByteType(255 - i), GifByteType(i / 2)};
    ColorMapObject *map = GifMakeMapObject(256, colors.data());
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, 170, 170, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, 170, 170, false, nullptr);
    std::mt19937 random(3);
    std::vector<GifPixelType> row(170);
    for (int y = 0; y < 170; ++y) {
        for (auto &pixel : row)
            pixel = static_cast<GifPixelType>(random() % 64);
        EGifPutLine(gif, row.data(), 170);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return bytes;
}

std::string InputText(const std::string &image) {
    std::vector<std::string> fields = {"Seal of the Office",
                                       "Contract 2026-117",
                                       "Finance",
                                       "WORKSTATION-7",
                                       "SN-0042",
                                       "100",
                                       "200",
                                       "301",
                                       "50",
                                       "2",
                                       "",
                                       "",
                                       "approved",
                                       "",
                                       "",
                                       "",
                                       "T:20261222145501"};
    fields.push_back(Wrap(RandomBytes(2048, 4)));  // 17: a 2 KB signature
    fields.push_back("protect-data");
    fields.push_back(RandomText(2048, 5));  // 19: a 2 KB certificate name
    fields.push_back(Wrap(image));          // 20
    std::string record;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        record += (i ? vizizovive::FIELD_SEPARATOR : "") + fields[i];
    }
    return Wrap(record);
}

struct Files {
    std::string folder, input, output;
};

void QuietTrace(const char *) {}

// The folders the benchmarks make, in the temporary folder; all are removed when the program
// ends, so a run leaves nothing behind.
struct ScratchFolders {
    std::vector<std::string> made;
    ~ScratchFolders() {
        for (const std::string &folder : made) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }
};

// Where the conversions put their pictures.
std::string TemporaryFolder() {
    const char *temp = std::getenv("TMPDIR");
    return temp != nullptr && *temp != '\0' ? temp : "/tmp";
}

std::string MakeScratchFolder() {
    static ScratchFolders folders;
    std::string pattern = TemporaryFolder() + "/vzv-bench-XXXXXX";
    if (::mkdtemp(&pattern[0]) == nullptr) {
        std::abort();
    }
    folders.made.push_back(pattern);
    return pattern;
}

Files Prepare(const std::string &name, const std::string &image) {
    static const bool keySet = [] {
        const std::string key = TestKey();
        KTSetPayloadKey(reinterpret_cast<const unsigned char *>(key.data()), 360);
        KTSetTraceSink(QuietTrace);
        return true;
    }();
    (void)keySet;
    Files files{MakeScratchFolder(), "", ""};
    files.input = files.folder + "/" + name + ".in";
    files.output = files.folder + "/" + name + ".out";
    const std::string text = InputText(image);
    int descriptor = ::open(files.input.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::write(descriptor, text.data(), text.size()) < 0)
        std::abort();
    ::close(descriptor);
    return files;
}

void BM_Conversion(benchmark::State &state, const std::string &image) {
    const Files files = Prepare("record", image);
    for (auto _ : state) {
        if (KTConverToBStyleMergeData(files.input.c_str(), files.output.c_str()) != 0) {
            state.SkipWithError("the conversion failed");
            break;
        }
    }
}

void BM_ConversionOfANonGif(benchmark::State &state) {
    BM_Conversion(state, RandomBytes(30 * 1024, 6));
}
BENCHMARK(BM_ConversionOfANonGif)->Unit(benchmark::kMicrosecond);

void BM_ConversionOfARealGif(benchmark::State &state) {
    BM_Conversion(state, RealGif());
}
BENCHMARK(BM_ConversionOfARealGif)->Unit(benchmark::kMicrosecond);

std::string ReadAll(const std::string &path);

// What a conversion of the 30 KB record wipes as it ends: its five buffers (input, record,
// picture, document, output) at their lengths for that record, measured from one conversion's
// files.
void BM_WipeOfAConversionsBuffers(benchmark::State &state) {
    const Files files = Prepare("wiped", RandomBytes(30 * 1024, 6));
    if (KTConverToBStyleMergeData(files.input.c_str(), files.output.c_str()) != 0) {
        state.SkipWithError("the conversion failed");
        return;
    }
    const std::size_t input = ReadAll(files.input).size();
    const std::size_t output = ReadAll(files.output).size();
    const std::size_t sizes[] = {input, input / 4 * 3, 30 * 1024, output / 4 * 3, output};
    std::vector<std::string> buffers;
    for (std::size_t size : sizes) {
        buffers.emplace_back(size, 'x');
    }
    for (auto _ : state) {
        for (std::string &buffer : buffers) {
            vizizovive::WipeString(buffer);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WipeOfAConversionsBuffers)->Unit(benchmark::kMicrosecond);

using vizizovive::bench::LinkNew;
using vizizovive::bench::PictureName;
using vizizovive::bench::ReadInputAt;
using vizizovive::bench::ReadWholeAt;
using vizizovive::bench::WriteNewAt;

std::string ReadAll(const std::string &path) {
    std::string bytes;
    ReadWholeAt(AT_FDCWD, path.c_str(), bytes);
    return bytes;
}

void WriteNew(const std::string &path, const char *data, std::size_t size) {
    int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (::write(descriptor, data, size) < 0)
        std::abort();
    ::close(descriptor);
}

// The conversion's file work alone: read the input; write the picture in the temporary folder,
// where the conversion writes its own, read it as the re-saver does (it declines a non-GIF),
// read it back and delete it; write the output beside its place and move it there.
void BM_IoFloorOfTheConversion(benchmark::State &state) {
    const std::string image = RandomBytes(30 * 1024, 6);
    const Files files = Prepare("floor", image);
    KTConverToBStyleMergeData(files.input.c_str(), files.output.c_str());
    const std::string output = ReadAll(files.output);
    const std::string picture =
        TemporaryFolder() + "/vzv-floor-" + std::to_string(::getpid()) + "_PIC";
    const std::string partial = files.output + ".partial";
    for (auto _ : state) {
        std::string input;
        ReadInputAt(AT_FDCWD, files.input.c_str(), input);
        WriteNew(picture, image.data(), image.size());
        std::string resaverRead = ReadAll(picture);
        benchmark::DoNotOptimize(resaverRead.data());
        std::string back = ReadAll(picture);
        benchmark::DoNotOptimize(back.data());
        ::unlink(picture.c_str());
        WriteNew(partial, output.data(), output.size());
        ::rename(partial.c_str(), files.output.c_str());
    }
}
BENCHMARK(BM_IoFloorOfTheConversion)->Unit(benchmark::kMicrosecond);

// A server's pattern: every conversion writes a new output in one shared folder, which the host
// reads and deletes. The floor does the same file work with plain system calls: the input read,
// the picture written new in a folder of the thread's own, read by the re-saver (which declines
// a non-GIF) and back, and deleted, the output made unnamed and linked under its new name, read
// and deleted.
struct HostFolders {
    std::string shared;         // the outputs of every thread
    std::vector<Files> inputs;  // each thread's records, recordsEach in a row
    std::size_t recordsEach = 1;
    std::vector<std::string> pictures;  // the floor's picture folder for each thread
};

// Records of each picture for as many threads as there are cores.
HostFolders MakeHostFolders(const std::vector<std::string> &images) {
    HostFolders made{MakeScratchFolder(), {}, images.size(), {}};
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t) {
        for (std::size_t i = 0; i < images.size(); ++i) {
            made.inputs.push_back(
                Prepare("host" + std::to_string(t) + "-" + std::to_string(i), images[i]));
        }
        made.pictures.push_back(MakeScratchFolder());
    }
    return made;
}

// Made once, by whichever thread comes first (a static's initialisation waits for it): the
// threads then only read it. The records carry a 30 KB picture that is not a GIF.
const HostFolders &TheHostFolders() {
    static const HostFolders folders = MakeHostFolders({RandomBytes(30 * 1024, 6)});
    return folders;
}

// Records with the seal pictures: the 400 x 400 seal, or the mix of ten in turn.
const HostFolders &SealHostFolders(bool mix) {
    static const HostFolders seal400 = MakeHostFolders({vizizovive::bench::TheSeal400()});
    static const HostFolders all = [] {
        std::vector<std::string> images;
        for (const vizizovive::bench::SealPicture &picture : vizizovive::bench::SealPictures()) {
            images.push_back(picture.bytes);
        }
        return MakeHostFolders(images);
    }();
    return mix ? all : seal400;
}

// What the host does with each new output, the same after the conversion and after its floor:
// reads it into a buffer it keeps and deletes it, relative to the shared folder.
class OutputTaker {
  public:
    explicit OutputTaker(const HostFolders &folders)
        : shared(::open(folders.shared.c_str(), O_PATH | O_DIRECTORY)) {}
    OutputTaker(const OutputTaker &) = delete;
    OutputTaker &operator=(const OutputTaker &) = delete;
    ~OutputTaker() { ::close(shared); }

    int Folder() const { return shared; }
    std::string Name(int thread, std::size_t count) const {
        return "out-" + std::to_string(thread) + "-" + std::to_string(count);
    }
    void ReadAndDelete(const std::string &name) {
        ReadWholeAt(shared, name.c_str(), buffer);
        ::unlinkat(shared, name.c_str(), 0);
    }

  private:
    int shared;
    std::string buffer;
};

// One conversion of the thread's record to a new output, which the host reads and deletes;
// false when the conversion failed.
class ConversionStep {
  public:
    ConversionStep(const HostFolders &folders, int thread)
        : folders(folders), thread(thread), taker(folders) {}

    bool Run() {
        const Files &files = folders.inputs[static_cast<std::size_t>(thread) * folders.recordsEach +
                                            count % folders.recordsEach];
        const std::string name = taker.Name(thread, count++);
        const std::string output = folders.shared + "/" + name;
        if (KTConverToBStyleMergeData(files.input.c_str(), output.c_str()) != 0) {
            return false;
        }
        taker.ReadAndDelete(name);
        return true;
    }

  private:
    const HostFolders &folders;
    const int thread;
    OutputTaker taker;
    std::size_t count = 0;
};

// The file work of one conversion with plain system calls, then the host's read and deletion
// of the output. The paths that the host gives are resolved as given, and so is the picture's
// for the re-saver, whose interface takes a path; the conversion's own steps on the picture go
// through its folder, held open.
class FloorStep {
  public:
    FloorStep(const HostFolders &folders, int thread)
        : image(RandomBytes(30 * 1024, 6)),
          folders(folders),
          files(folders.inputs[static_cast<std::size_t>(thread)]),
          pictures(folders.pictures[static_cast<std::size_t>(thread)]),
          thread(thread),
          taker(folders) {
        // The thread's own output name: the floor writes the same bytes the conversion writes.
        KTConverToBStyleMergeData(files.input.c_str(), files.output.c_str());
        output = ReadAll(files.output);
        pictureFolder = ::open(pictures.c_str(), O_PATH | O_DIRECTORY);
    }
    FloorStep(const FloorStep &) = delete;
    FloorStep &operator=(const FloorStep &) = delete;
    ~FloorStep() { ::close(pictureFolder); }

    void Run() {
        ReadInputAt(AT_FDCWD, files.input.c_str(), buffer);
        const std::string picture = PictureName(count);
        WriteNewAt(pictureFolder, picture.c_str(), image);
        ReadWholeAt(AT_FDCWD, (pictures + "/" + picture).c_str(), buffer);
        ReadWholeAt(pictureFolder, picture.c_str(), buffer);
        ::unlinkat(pictureFolder, picture.c_str(), 0);
        const std::string name = taker.Name(thread, count++);
        LinkNew(folders.shared, folders.shared + "/" + name, output);
        taker.ReadAndDelete(name);
    }

  private:
    const std::string image;
    const HostFolders &folders;
    const Files &files;
    const std::string &pictures;
    const int thread;
    OutputTaker taker;
    std::string output;
    std::string buffer;
    int pictureFolder = -1;
    std::size_t count = 0;
};

void BM_HostNewOutputs(benchmark::State &state) {
    ConversionStep conversion(TheHostFolders(), state.thread_index());
    for (auto _ : state) {
        if (!conversion.Run()) {
            state.SkipWithError("the conversion failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// The same host with records that carry real seal pictures, which the conversion re-saves.
void HostSealRecords(benchmark::State &state, bool mix) {
    ConversionStep conversion(SealHostFolders(mix), state.thread_index());
    for (auto _ : state) {
        if (!conversion.Run()) {
            state.SkipWithError("the conversion failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
void BM_HostSealRecord400(benchmark::State &state) {
    HostSealRecords(state, false);
}
void BM_HostSealRecordMix(benchmark::State &state) {
    HostSealRecords(state, true);
}

void BM_HostNewOutputsFloor(benchmark::State &state) {
    FloorStep floor(TheHostFolders(), state.thread_index());
    for (auto _ : state) {
        floor.Run();
    }
    state.SetItemsProcessed(state.iterations());
}

// The conversion and its floor in turn on one thread, each timed on its own, the two taking
// turns to go first: both meet the machine in the same state, which on a shared machine
// changes within seconds (a busy spell that falls on the repetitions of one of them and not on
// the other's moves a ratio of separate benchmarks by tens of percent). The counter
// "ours_over_floor" is the ratio of their times.
void BM_HostNewOutputsPaired(benchmark::State &state) {
    const HostFolders &folders = TheHostFolders();
    ConversionStep conversion(folders, 0);
    FloorStep floor(folders, 0);
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    bool conversionFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool converting = (turn == 0) == conversionFirst;
            const Clock::time_point start = Clock::now();
            if (converting && !conversion.Run()) {
                state.SkipWithError("the conversion failed");
                return;
            }
            if (!converting) {
                floor.Run();
            }
            (converting ? ours : theirs) += Clock::now() - start;
        }
        conversionFirst = !conversionFirst;
    }
    state.counters["ours_over_floor"] =
        std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(theirs).count();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostNewOutputsPaired)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A host that holds the record in memory: with the file export it writes the input, converts
// to a new output, reads it and deletes both; the memory export takes the text and gives the
// output's.
void BM_HostFileExport(benchmark::State &state) {
    const HostFolders &folders = TheHostFolders();
    const Files &files = folders.inputs[static_cast<std::size_t>(state.thread_index())];
    const std::string text = ReadAll(files.input);
    OutputTaker taker(folders);
    std::size_t count = 0;
    for (auto _ : state) {
        const std::string name = taker.Name(state.thread_index(), count++);
        const std::string output = folders.shared + "/" + name;
        const std::string input = output + ".in";
        WriteNew(input, text.data(), text.size());
        if (KTConverToBStyleMergeData(input.c_str(), output.c_str()) != 0) {
            state.SkipWithError("the conversion failed");
            break;
        }
        taker.ReadAndDelete(name);
        ::unlink(input.c_str());
    }
    state.SetItemsProcessed(state.iterations());
}

// Conversions of the text in memory; with coldKeystream the host's key is set again before
// every call, so that each conversion builds the keystream its payloads need instead of
// meeting the kept one.
void ConvertInMemory(benchmark::State &state, const std::string &text, bool coldKeystream) {
    const std::string key = TestKey();
    for (auto _ : state) {
        if (coldKeystream) {
            KTSetPayloadKey(reinterpret_cast<const unsigned char *>(key.data()), 360);
        }
        char *merged = nullptr;
        std::size_t length = 0;
        if (KTConvertBuffer(text.data(), text.size(), &merged, &length) != 0) {
            state.SkipWithError("the conversion failed");
            break;
        }
        benchmark::DoNotOptimize(merged);
        KTFreeBuffer(merged);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_HostMemoryExport(benchmark::State &state) {
    const HostFolders &folders = TheHostFolders();
    ConvertInMemory(state,
                    ReadAll(folders.inputs[static_cast<std::size_t>(state.thread_index())].input),
                    false);
}

void BM_MemoryExportColdKeystream(benchmark::State &state) {
    ConvertInMemory(state, ReadAll(TheHostFolders().inputs.front().input), true);
}
BENCHMARK(BM_MemoryExportColdKeystream)->UseRealTime()->Unit(benchmark::kMicrosecond);

void HostThreads(benchmark::internal::Benchmark *benchmark) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int threads : {1, 2, 4, 8}) {
        if (threads < cores) {
            benchmark->Threads(threads);
        }
    }
    benchmark->Threads(cores)->UseRealTime()->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_HostNewOutputs)->Apply(HostThreads);
BENCHMARK(BM_HostNewOutputsFloor)->Apply(HostThreads);
BENCHMARK(BM_HostSealRecord400)->Apply(HostThreads);
BENCHMARK(BM_HostSealRecordMix)->Apply(HostThreads);
BENCHMARK(BM_HostFileExport)->Apply(HostThreads);
BENCHMARK(BM_HostMemoryExport)->Apply(HostThreads);

// Conversions per second with N threads at once, each with its own files.
void BM_ConversionThroughput(benchmark::State &state) {
    static std::vector<Files> perThread;
    static const std::string image = RandomBytes(30 * 1024, 6);
    if (state.thread_index() == 0) {
        perThread.clear();
        for (int t = 0; t < state.threads(); ++t) {
            perThread.push_back(Prepare("thread" + std::to_string(t), image));
        }
    }
    // The benchmark library starts all threads together after the setup above.
    for (auto _ : state) {
        const Files &files = perThread[static_cast<std::size_t>(state.thread_index())];
        KTConverToBStyleMergeData(files.input.c_str(), files.output.c_str());
    }
    state.SetItemsProcessed(state.iterations());
}
int Cores() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}
BENCHMARK(BM_ConversionThroughput)
    ->ThreadRange(1, Cores())
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
