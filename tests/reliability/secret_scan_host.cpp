// A host that looks through its own memory for secrets the library should no longer hold, as
// a core dump or another reader of the process's memory would find them. It loads the library
// with dlopen, converts on its main thread, and after each step searches every readable page
// of the process for the record's plain text, the bytes of a key, the keystream of a key and
// pieces of the seal picture as the record holds it. With VIZIZOVIVE_SCAN_CORE non-empty it also
// dumps its core with gcore, as a crash report would, and looks through the dump.
//
//   secret_scan_host LIBRARY INPUT KEY OTHER-KEY MARKER PICTURE OUTPUT-FOLDER [EARLIER-INPUT...]
//
// INPUT was made under KEY with the seal picture PICTURE; MARKER holds a text that the record's
// plain fields hold. The EARLIER-INPUTs, records of other sizes under KEY, are converted first,
// so that the heap's layout at the first scan is another in each run. Prints one line per check
// ("ok: ..." or "FAILED: ...") and exits with the number of failures.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <unordered_map>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ConvertFunction = int (*)(const char *, const char *);
using SetKeyFunction = int (*)(const unsigned char *, int);
using ResaverFunction = int (*)(const char *, const char *);

constexpr std::size_t KEY_LENGTH = 360;
constexpr std::size_t SCAN_CHUNK = 1 << 20;
// How much of the stack below the host's frame a conversion's leftovers are looked for in.
constexpr std::size_t STACK_LOOKED_AT = 64 * 1024;
constexpr std::size_t PICTURE_ROOM = 256 * 1024;
// A piece of the picture this long, found anywhere, is a copy: pieces are taken every
// PICTURE_STEP bytes, and those that the re-saved picture holds too (its header and palette,
// say) or that hold few distinct bytes (runs a heap may hold by chance) are not looked for.
constexpr std::size_t PICTURE_WINDOW = 24;
constexpr std::size_t PICTURE_STEP = 8;
constexpr std::size_t PICTURE_WINDOW_DISTINCT = 8;

// The needles live in one mapping of their own, which the scan leaves out, with the scan's
// buffer beside them.
struct Needles {
    unsigned char key[KEY_LENGTH];
    unsigned char otherKey[KEY_LENGTH];
    unsigned char keystream[64];       // the first keystream bytes of key
    unsigned char otherKeystream[64];  // of other key
    char marker[256];
    std::size_t markerLength;
    unsigned char scan[SCAN_CHUNK + 512];
    unsigned char stackBelow[STACK_LOOKED_AT];
    unsigned char registers[32 * 64];     // the vector registers as a conversion left them
    unsigned char picture[PICTURE_ROOM];  // the seal picture as the record holds it
    std::size_t pictureLength;
    unsigned char clean[PICTURE_ROOM];  // the picture as the re-saver gives it
    std::size_t cleanLength;
};
Needles *needles = nullptr;

int failures = 0;

void Report(bool ok, const std::string &what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    std::fflush(stdout);
    failures += ok ? 0 : 1;
}

bool ReadRaw(const char *path, void *into, std::size_t size, std::size_t &got) {
    const int descriptor = ::open(path, O_RDONLY);
    if (descriptor < 0) {
        return false;
    }
    const ssize_t read = ::read(descriptor, into, size);
    ::close(descriptor);
    got = read > 0 ? static_cast<std::size_t>(read) : 0;
    return read > 0;
}

// The standard RC4 keystream, computed here so that nothing of the library's judges it.
void Rc4Keystream(const unsigned char *key, std::size_t keyLength, unsigned char *out,
                  std::size_t count) {
    unsigned char m[256];
    for (int i = 0; i < 256; ++i) {
        m[i] = static_cast<unsigned char>(i);
    }
    unsigned j = 0;
    for (int i = 0; i < 256; ++i) {
        j = (j + m[i] + key[static_cast<std::size_t>(i) % keyLength]) & 0xFF;
        std::swap(m[i], m[j]);
    }
    unsigned x = 0;
    unsigned y = 0;
    for (std::size_t n = 0; n < count; ++n) {
        x = (x + 1) & 0xFF;
        y = (y + m[x]) & 0xFF;
        std::swap(m[x], m[y]);
        out[n] = m[(m[x] + m[y]) & 0xFF];
    }
    std::memset(m, 0, sizeof m);
}

struct Region {
    std::uintptr_t start;
    std::uintptr_t end;
    std::string name;
};

std::vector<Region> ReadableRegions() {
    std::vector<Region> regions;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode, name;
        fields >> range >> permissions >> offset >> device >> inode;
        std::getline(fields, name);
        if (permissions[0] != 'r' || name.find("[vvar]") != std::string::npos ||
            name.find("[vsyscall]") != std::string::npos) {
            continue;
        }
        Region region{};
        std::sscanf(range.c_str(), "%lx-%lx", &region.start, &region.end);
        region.name = name;
        regions.push_back(region);
    }
    return regions;
}

using ChunkVisitor = std::function<void(const unsigned char *, std::size_t, std::uintptr_t)>;

// Hands every readable page of the process, outside the needles' own mapping, to visit in
// chunks that overlap by overlap bytes; each chunk is read into the needles' scan buffer.
void VisitMemory(std::size_t overlap, const ChunkVisitor &visit) {
    const auto own = reinterpret_cast<std::uintptr_t>(needles);
    const int memory = ::open("/proc/self/mem", O_RDONLY);
    for (const Region &region : ReadableRegions()) {
        if (region.start <= own && own < region.end) {
            continue;
        }
        for (std::uintptr_t at = region.start; at < region.end; at += SCAN_CHUNK) {
            const std::size_t want =
                std::min<std::uintptr_t>(SCAN_CHUNK + overlap, region.end - at);
            const ssize_t got = ::pread(memory, needles->scan, want, static_cast<off_t>(at));
            if (got > 0) {
                visit(needles->scan, static_cast<std::size_t>(got), at);
            }
        }
    }
    ::close(memory);
    std::memset(needles->scan, 0, sizeof needles->scan);
}

// As VisitMemory, over a file (a core dump); the addresses are offsets in it.
bool VisitFile(const std::string &path, std::size_t overlap, const ChunkVisitor &visit) {
    const int file = ::open(path.c_str(), O_RDONLY);
    if (file < 0) {
        return false;
    }
    for (off_t at = 0;; at += static_cast<off_t>(SCAN_CHUNK)) {
        const ssize_t got = ::pread(file, needles->scan, SCAN_CHUNK + overlap, at);
        if (got <= 0) {
            break;
        }
        visit(needles->scan, static_cast<std::size_t>(got), static_cast<std::uintptr_t>(at));
    }
    ::close(file);
    std::memset(needles->scan, 0, sizeof needles->scan);
    return true;
}

ChunkVisitor Occurrences(const void *needle, std::size_t length,
                         std::vector<std::uintptr_t> &found) {
    return [needle, length, &found](const unsigned char *data, std::size_t size,
                                    std::uintptr_t address) {
        const unsigned char *from = data;
        const unsigned char *end = data + size;
        while (const void *hit =
                   ::memmem(from, static_cast<std::size_t>(end - from), needle, length)) {
            const auto *place = static_cast<const unsigned char *>(hit);
            found.push_back(address + static_cast<std::uintptr_t>(place - data));
            from = place + 1;
        }
    };
}

// Where the needle occurs in the process's memory, outside the needles' own mapping.
std::vector<std::uintptr_t> Find(const void *needle, std::size_t length) {
    std::vector<std::uintptr_t> found;
    VisitMemory(length - 1, Occurrences(needle, length, found));
    return found;
}

std::uint64_t FirstWord(const unsigned char *bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The picture's pieces that are looked for, by their first eight bytes.
class PictureWindows {
  public:
    PictureWindows() {
        for (std::size_t at = 0; at + PICTURE_WINDOW <= needles->pictureLength;
             at += PICTURE_STEP) {
            const unsigned char *window = needles->picture + at;
            if (Distinct(window) >= PICTURE_WINDOW_DISTINCT &&
                ::memmem(needles->clean, needles->cleanLength, window, PICTURE_WINDOW) == nullptr) {
                byFirstWord[FirstWord(window)].push_back(at);
            }
        }
    }
    std::size_t Count() const {
        std::size_t count = 0;
        for (const auto &entry : byFirstWord) {
            count += entry.second.size();
        }
        return count;
    }
    // Adds where a piece occurs to found.
    ChunkVisitor Occurrences(std::vector<std::uintptr_t> &found) const {
        return [this, &found](const unsigned char *data, std::size_t size, std::uintptr_t address) {
            for (std::size_t at = 0; at + PICTURE_WINDOW <= size; ++at) {
                const auto candidates = byFirstWord.find(FirstWord(data + at));
                if (candidates == byFirstWord.end()) {
                    continue;
                }
                for (std::size_t offset : candidates->second) {
                    if (std::memcmp(data + at, needles->picture + offset, PICTURE_WINDOW) == 0) {
                        found.push_back(address + at);
                        break;
                    }
                }
            }
        };
    }

  private:
    static std::size_t Distinct(const unsigned char *window) {
        bool seen[256] = {};
        std::size_t distinct = 0;
        for (std::size_t at = 0; at < PICTURE_WINDOW; ++at) {
            distinct += seen[window[at]] ? 0 : 1;
            seen[window[at]] = true;
        }
        return distinct;
    }
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> byFirstWord;
};

// Where pieces of the picture as the record holds it occur in the process's memory.
std::vector<std::uintptr_t> FindPicture(const PictureWindows &windows) {
    std::vector<std::uintptr_t> found;
    VisitMemory(PICTURE_WINDOW - 1, windows.Occurrences(found));
    return found;
}

// Whether the stack below the caller's frame, as the call before left it, holds the marker. It is
// read before any other frame comes there, so a copy is found wherever later frames would have
// overwritten it; only this function's own frame and the read's are left out.
__attribute__((noinline)) bool StackBelowHoldsMarker() {
    const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const std::uintptr_t top = frame - 512;
    const int memory = ::open("/proc/self/mem", O_RDONLY);
    // Pages the stack never reached cannot be read: only what lies above them is.
    std::size_t got = 0;
    for (std::size_t page = 4096; page <= STACK_LOOKED_AT; page += 4096) {
        if (::pread(memory, needles->stackBelow + STACK_LOOKED_AT - page, 4096,
                    static_cast<off_t>(top - page)) != 4096) {
            break;
        }
        got = page;
    }
    ::close(memory);
    const unsigned char *start = needles->stackBelow + STACK_LOOKED_AT - got;
    const bool found = ::memmem(start, got, needles->marker, needles->markerLength) != nullptr;
    std::memset(needles->stackBelow, 0, sizeof needles->stackBelow);
    return found;
}

#ifdef __x86_64__
// The vector registers, stored as they are at the call: all 32 of AVX-512 where it is there,
// else the 16 of AVX or SSE. No other code runs between the conversion's return and this.
__attribute__((noinline, target("avx512f"))) void StoreAvx512Registers(unsigned char *out) {
#define STORE_ZMM(n) __asm__ __volatile__("vmovdqu64 %%zmm" #n ", %0" : "=m"(out[n * 64]))
    STORE_ZMM(0);
    STORE_ZMM(1);
    STORE_ZMM(2);
    STORE_ZMM(3);
    STORE_ZMM(4);
    STORE_ZMM(5);
    STORE_ZMM(6);
    STORE_ZMM(7);
    STORE_ZMM(8);
    STORE_ZMM(9);
    STORE_ZMM(10);
    STORE_ZMM(11);
    STORE_ZMM(12);
    STORE_ZMM(13);
    STORE_ZMM(14);
    STORE_ZMM(15);
    STORE_ZMM(16);
    STORE_ZMM(17);
    STORE_ZMM(18);
    STORE_ZMM(19);
    STORE_ZMM(20);
    STORE_ZMM(21);
    STORE_ZMM(22);
    STORE_ZMM(23);
    STORE_ZMM(24);
    STORE_ZMM(25);
    STORE_ZMM(26);
    STORE_ZMM(27);
    STORE_ZMM(28);
    STORE_ZMM(29);
    STORE_ZMM(30);
    STORE_ZMM(31);
#undef STORE_ZMM
}

__attribute__((noinline)) void StoreSseRegisters(unsigned char *out) {
#define STORE_XMM(n) __asm__ __volatile__("movdqu %%xmm" #n ", %0" : "=m"(out[n * 64]))
    STORE_XMM(0);
    STORE_XMM(1);
    STORE_XMM(2);
    STORE_XMM(3);
    STORE_XMM(4);
    STORE_XMM(5);
    STORE_XMM(6);
    STORE_XMM(7);
    STORE_XMM(8);
    STORE_XMM(9);
    STORE_XMM(10);
    STORE_XMM(11);
    STORE_XMM(12);
    STORE_XMM(13);
    STORE_XMM(14);
    STORE_XMM(15);
#undef STORE_XMM
}
#endif

// Whether the registers stored at the call hold eight bytes of the marker: a register holds at
// most a part of it.
bool RegistersHoldMarker() {
    bool found = false;
#ifdef __x86_64__
    for (std::size_t at = 0; at + 8 <= needles->markerLength && !found; ++at) {
        found = ::memmem(needles->registers, sizeof needles->registers, needles->marker + at, 8) !=
                nullptr;
    }
#endif
    std::memset(needles->registers, 0, sizeof needles->registers);
    return found;
}

// Converts, then keeps the vector registers as the conversion left them.
int ConvertKeepingRegisters(ConvertFunction convert, const std::string &input,
                            const std::string &output) {
    const int result = convert(input.c_str(), output.c_str());
#ifdef __x86_64__
    if (__builtin_cpu_supports("avx512f")) {
        StoreAvx512Registers(needles->registers);
    } else {
        StoreSseRegisters(needles->registers);
    }
#endif
    return result;
}

// Any 32 bytes of a key's schedule part, at three places.
std::size_t CopiesOfKey(const unsigned char *key) {
    std::size_t copies = 0;
    for (std::size_t offset : {0, 100, 224}) {
        copies += Find(key + offset, 32).size();
    }
    return copies;
}

// The ranges of pages that the kernel leaves out of core dumps ("dd" in smaps).
std::vector<Region> DontDumpRegions() {
    std::vector<Region> regions;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    Region current{};
    while (std::getline(smaps, line)) {
        unsigned long start = 0;
        unsigned long end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &start, &end) == 2 &&
            line.find(':') > line.find(' ')) {
            current = Region{start, end, ""};
        } else if (line.rfind("VmFlags:", 0) == 0 && line.find(" dd") != std::string::npos) {
            regions.push_back(current);
        }
    }
    return regions;
}

bool AllInside(const std::vector<std::uintptr_t> &places, const std::vector<Region> &regions) {
    for (std::uintptr_t place : places) {
        bool inside = false;
        for (const Region &region : regions) {
            inside = inside || (region.start <= place && place < region.end);
        }
        if (!inside) {
            return false;
        }
    }
    return true;
}

// Says where the copies are, for the report.
bool NoneFound(const std::vector<std::uintptr_t> &places) {
    const std::vector<Region> regions = ReadableRegions();
    for (std::uintptr_t place : places) {
        std::string name = "?";
        for (const Region &region : regions) {
            if (region.start <= place && place < region.end) {
                name = region.name.empty() ? "anonymous" : region.name;
            }
        }
        std::printf("  a copy at %#lx (%s)\n", static_cast<unsigned long>(place), name.c_str());
    }
    return places.empty();
}

bool LibraryMapped(const std::string &library) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    const std::string name = library.substr(library.rfind('/') + 1);
    while (std::getline(maps, line)) {
        if (line.find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

SetKeyFunction setKey = nullptr;
ResaverFunction realResaver = nullptr;
bool changeKeyInResaver = false;

// Sets a key from the needles through a copy that is wiped again.
int SetKeyFrom(const unsigned char *key) {
    unsigned char copy[KEY_LENGTH];
    std::memcpy(copy, key, KEY_LENGTH);
    const int result = setKey(copy, static_cast<int>(KEY_LENGTH));
    std::memset(copy, 0, sizeof copy);
    __asm__ __volatile__("" : : "r"(copy) : "memory");
    return result;
}

// Dumps the process's core with gcore into folder, as a crash report would take it; the dump's
// path, or empty where gcore failed.
std::string DumpCore(const std::string &folder, const std::string &name) {
    const std::string prefix = folder + "/" + name;
    const std::string process = std::to_string(::getpid());
    const pid_t child = ::fork();
    if (child == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        ::execlp("gcore", "gcore", "-o", prefix.c_str(), process.c_str(),
                 static_cast<char *>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return "";
    }
    return prefix + "." + process;
}

// What a core dump taken now holds: no copy of the record's plain fields, of the picture as
// the record holds it, of the key's bytes or of its keystream, whether or not the key is set.
void CheckCoreDump(const std::string &folder, const std::string &when,
                   const PictureWindows &windows) {
    const char *scanCore = std::getenv("VIZIZOVIVE_SCAN_CORE");
    if (scanCore == nullptr || *scanCore == '\0') {
        return;
    }
    const std::string core = DumpCore(folder, "core");
    Report(!core.empty(), "gcore dumps the host " + when);
    if (core.empty()) {
        return;
    }
    std::vector<std::uintptr_t> marker, pieces, key, keystream;
    const ChunkVisitor visitors[] = {
        Occurrences(needles->marker, needles->markerLength, marker),
        windows.Occurrences(pieces),
        Occurrences(needles->key, 32, key),
        Occurrences(needles->key + 224, 32, key),
        Occurrences(needles->keystream, 64, keystream),
    };
    const bool read =
        VisitFile(core, sizeof needles->marker,
                  [&visitors](const unsigned char *data, std::size_t size, std::uintptr_t at) {
                      for (const ChunkVisitor &visit : visitors) {
                          visit(data, size, at);
                      }
                  });
    ::unlink(core.c_str());
    Report(read && marker.empty() && pieces.empty(),
           "its dump holds no copy of the plain fields (" + std::to_string(marker.size()) +
               ") nor of the picture (" + std::to_string(pieces.size()) + ")");
    Report(read && key.empty() && keystream.empty(),
           "nor of the key (" + std::to_string(key.size()) + ") or its keystream (" +
               std::to_string(keystream.size()) + ")");
}

}  // namespace

// The library's SaveGifAsGif resolves here first, the program's symbols coming before those of
// the libraries it loads: the host changes the key while the conversion is in the re-saver.
extern "C" __attribute__((visibility("default"))) int SaveGifAsGif(const char *source,
                                                                   const char *destination) {
    if (changeKeyInResaver) {
        SetKeyFrom(needles->otherKey);
    }
    return realResaver(source, destination);
}

int main(int argc, char **argv) {
    if (argc < 8) {
        std::fprintf(stderr,
                     "usage: secret_scan_host LIBRARY INPUT KEY OTHER-KEY MARKER PICTURE OUT "
                     "[EARLIER-INPUT...]\n");
        return 100;
    }
    const std::string library = argv[1];
    const std::string input = argv[2];
    const std::string out = argv[7];
    constexpr int FIRST_EARLIER = 8;
    needles = static_cast<Needles *>(::mmap(nullptr, sizeof(Needles), PROT_READ | PROT_WRITE,
                                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    std::size_t got = 0;
    if (needles == MAP_FAILED || !ReadRaw(argv[3], needles->key, KEY_LENGTH, got) ||
        got != KEY_LENGTH || !ReadRaw(argv[4], needles->otherKey, KEY_LENGTH, got) ||
        got != KEY_LENGTH ||
        !ReadRaw(argv[5], needles->marker, sizeof needles->marker, needles->markerLength) ||
        !ReadRaw(argv[6], needles->picture, sizeof needles->picture, needles->pictureLength) ||
        ::madvise(needles, sizeof(Needles), MADV_DONTDUMP) != 0) {
        std::fprintf(stderr, "secret_scan_host: cannot read the keys, the marker or the picture\n");
        return 100;
    }
    Rc4Keystream(needles->key, KEY_LENGTH, needles->keystream, sizeof needles->keystream);
    Rc4Keystream(needles->otherKey, KEY_LENGTH, needles->otherKeystream,
                 sizeof needles->otherKeystream);

    void *handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "secret_scan_host: %s\n", ::dlerror());
        return 100;
    }
    auto convert = reinterpret_cast<ConvertFunction>(::dlsym(handle, "KTConverToBStyleMergeData"));
    setKey = reinterpret_cast<SetKeyFunction>(::dlsym(handle, "KTSetPayloadKey"));
    realResaver = reinterpret_cast<ResaverFunction>(::dlsym(handle, "SaveGifAsGif"));
    if (convert == nullptr || setKey == nullptr || realResaver == nullptr ||
        realResaver == &SaveGifAsGif) {
        std::fprintf(stderr, "secret_scan_host: the library's functions are not found\n");
        return 100;
    }
    // What the re-saver makes of the picture lies in every output: only the rest is a leftover.
    const std::string clean = out + "/clean.gif";
    if (realResaver(argv[6], clean.c_str()) != 0 ||
        !ReadRaw(clean.c_str(), needles->clean, sizeof needles->clean, needles->cleanLength)) {
        std::fprintf(stderr, "secret_scan_host: the picture cannot be re-saved\n");
        return 100;
    }
    const PictureWindows windows;
    Report(windows.Count() > 0, "the picture has " + std::to_string(windows.Count()) +
                                    " pieces that its re-saved form does not hold");

    Report(SetKeyFrom(needles->key) == 0, "the key is set");
    const bool keyInLockedPages = AllInside(Find(needles->key, 32), DontDumpRegions());
    Report(keyInLockedPages, "every copy of the set key lies in pages left out of core dumps");
    bool earlierConverted = true;
    bool earlierLeftNothing = true;
    for (int earlier = FIRST_EARLIER; earlier < argc; ++earlier) {
        const std::string output = out + "/earlier-" + std::to_string(earlier) + ".txt";
        earlierConverted = convert(argv[earlier], output.c_str()) == 0 && earlierConverted;
        earlierLeftNothing = !StackBelowHoldsMarker() && earlierLeftNothing;
    }
    Report(earlierConverted, "the earlier records convert");
    Report(earlierLeftNothing, "and leave no copy of their plain fields on the stack they used");
    Report(ConvertKeepingRegisters(convert, input, out + "/first.txt") == 0,
           "a conversion gives 0");
    Report(!StackBelowHoldsMarker(), "it leaves no copy of the plain fields on the stack it used");
    Report(!RegistersHoldMarker(), "nor in the vector registers");
    Report(NoneFound(Find(needles->marker, needles->markerLength)),
           "after a conversion no copy of the record's plain fields is left");
    Report(NoneFound(FindPicture(windows)), "nor of the seal picture as the record holds it");
    CheckCoreDump(out, "after a conversion, its key still set", windows);
    Report(AllInside(Find(needles->keystream, 64), DontDumpRegions()),
           "the kept keystream lies in pages left out of core dumps");

    Report(SetKeyFrom(needles->otherKey) == 0, "another key is set");
    Report(CopiesOfKey(needles->key) == 0, "after a new key is set no byte of the former is left");
    Report(Find(needles->keystream, 64).empty(), "nor its keystream");

    Report(setKey(nullptr, 0) == 0, "KTSetPayloadKey(NULL, 0) drops the key and gives 0");
    Report(CopiesOfKey(needles->otherKey) == 0 && Find(needles->otherKeystream, 64).empty(),
           "after the key is dropped no byte of it or its keystream is left");
    Report(NoneFound(FindPicture(windows)), "nor any piece of the seal picture");
    CheckCoreDump(out, "after the key is dropped", windows);

    SetKeyFrom(needles->key);
    changeKeyInResaver = true;
    Report(convert(input.c_str(), (out + "/changed-inside.txt").c_str()) == 0,
           "a conversion whose key is changed while it is in the re-saver gives 0");
    Report(!StackBelowHoldsMarker(), "it leaves no copy of the plain fields on the stack it used");
    changeKeyInResaver = false;
    Report(Find(needles->keystream, 64).empty() && CopiesOfKey(needles->key) == 0,
           "and leaves no keystream and no byte of the former key");

    SetKeyFrom(needles->key);
    Report(convert(input.c_str(), (out + "/last.txt").c_str()) == 0,
           "a conversion on the main thread before dlclose gives 0");
    Report(::dlclose(handle) == 0, "dlclose succeeds");
    Report(!LibraryMapped(library), "after dlclose the library is unmapped");
    Report(CopiesOfKey(needles->key) == 0 && Find(needles->keystream, 64).empty(),
           "and no byte of the key or its keystream is left");
    Report(NoneFound(Find(needles->marker, needles->markerLength)),
           "nor of the record's plain fields");
    Report(NoneFound(FindPicture(windows)), "nor of the seal picture");
    CheckCoreDump(out, "after dlclose", windows);
    return failures;
}
