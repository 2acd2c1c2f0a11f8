// A host as most are deployed: it loads the library from a path and never sets the key, so
// the key comes from the key file (VIZIZOVIVE_KEY_FILE, or VIZizoVive.key beside the library).
// THREADS threads convert copies of INPUT ROUNDS times each; every result must be 0 and every
// output byte for byte EXPECTED.
//
//   key_file_host LIBRARY INPUT EXPECTED WORKFOLDER THREADS ROUNDS
//
// Prints the library's version and the text of result 0, then "F of N conversions failed" (and
// the first failure's code and trace line); exits 0 only when none failed.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#define HOST_CALL __cdecl
#else
#include <dlfcn.h>
#include <unistd.h>
#define HOST_CALL
#endif

namespace {

using ConvertFunction = int(HOST_CALL *)(const char *, const char *);
using TraceSink = void(HOST_CALL *)(const char *);
using SetTraceSinkFunction = void(HOST_CALL *)(TraceSink);
using TextFunction = const char *(HOST_CALL *)(void);
using ResultTextFunction = const char *(HOST_CALL *)(int);

std::mutex firstFailureLock;
std::string lastTraceLine;  // the last line that is not a progress line, for the report

// Progress lines are expected by the thousand; any other line says why a conversion failed.
void HOST_CALL KeepProblemLines(const char *line) {
    const std::string text(line);
    if (text.compare(0, 42, std::string(42, '=')) != 0 && text != "Convert...End...") {
        std::lock_guard<std::mutex> guard(firstFailureLock);
        lastTraceLine = text;
    }
}

std::string ReadAll(const std::string &path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

bool WriteAll(const std::string &path, const std::string &bytes) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << bytes;
    return static_cast<bool>(stream.flush());
}

long ProcessId() {
#ifdef _WIN32
    return static_cast<long>(_getpid());
#else
    return static_cast<long>(::getpid());
#endif
}

void *LoadExport(const std::string &library, const char *name) {
#ifdef _WIN32
    // The library's own folder is searched for HandWriteDll.dll, as when a host loads it by
    // its full path.
    static HMODULE module = LoadLibraryExA(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return module == nullptr ? nullptr : reinterpret_cast<void *>(GetProcAddress(module, name));
#else
    static void *module = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    return module == nullptr ? nullptr : ::dlsym(module, name);
#endif
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 7) {
        std::cerr << "usage: key_file_host LIBRARY INPUT EXPECTED WORKFOLDER THREADS ROUNDS\n";
        return 2;
    }
    const std::string library = argv[1];
    const std::string input = ReadAll(argv[2]);
    const std::string expected = ReadAll(argv[3]);
    const std::string folder = argv[4];
    const int threadCount = std::atoi(argv[5]);
    const int rounds = std::atoi(argv[6]);

    auto convert =
        reinterpret_cast<ConvertFunction>(LoadExport(library, "KTConverToBStyleMergeData"));
    auto setSink = reinterpret_cast<SetTraceSinkFunction>(LoadExport(library, "KTSetTraceSink"));
    if (convert == nullptr || setSink == nullptr || expected.empty()) {
        std::cerr << "key_file_host: cannot load " << library << " or read " << argv[3] << "\n";
        return 2;
    }
    setSink(KeepProblemLines);
    // The library's texts, as a host shows them.
    auto version = reinterpret_cast<TextFunction>(LoadExport(library, "KTVersion"));
    auto resultText = reinterpret_cast<ResultTextFunction>(LoadExport(library, "KTResultText"));
    if (version == nullptr || resultText == nullptr) {
        std::cerr << "key_file_host: " << library << " lacks KTVersion or KTResultText\n";
        return 2;
    }
    std::cout << "library " << version() << "; result 0: " << resultText(0) << "\n";

    std::atomic<int> failures{0};
    std::atomic<int> firstFailedCode{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            std::ostringstream stem;
            stem << folder << "/host-" << ProcessId() << "-" << t;
            const std::string in = stem.str() + ".in";
            const std::string out = stem.str() + ".out";
            if (!WriteAll(in, input)) {
                failures += rounds;
                return;
            }
            for (int round = 0; round < rounds; ++round) {
                const int result = convert(in.c_str(), out.c_str());
                if (result != 0 || ReadAll(out) != expected) {
                    int none = 0;
                    firstFailedCode.compare_exchange_strong(none, result == 0 ? -1 : result);
                    ++failures;
                }
            }
            std::remove(in.c_str());
            std::remove(out.c_str());
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    std::cout << failures.load() << " of " << threadCount * rounds << " conversions failed\n";
    if (failures.load() != 0) {
        std::cout << "first failure: "
                  << (firstFailedCode.load() == -1
                          ? std::string("other output bytes")
                          : "result " + std::to_string(firstFailedCode.load()))
                  << "; last trace line: " << lastTraceLine << "\n";
    }
    return failures.load() == 0 ? 0 : 1;
}
