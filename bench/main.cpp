// Runs every benchmark and prints one table: each of ours, its peer or floor, the ratio and the
// target. Ratios are measured side by side in one run, since the machines are shared.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <sys/vfs.h>

#include "bench/comparison_reporter.h"
#include "encodings/kernel_registry.h"

namespace {

using vizizovive::bench::Comparison;
using Goal = Comparison::Goal;

// The file system that the temporary folder (TMPDIR, where every benchmark's files and the
// conversions' pictures go) is on, by name where it is a common one.
std::string TemporaryFileSystem() {
    const char *folder = std::getenv("TMPDIR");
    struct statfs about {};
    if (::statfs(folder != nullptr && *folder != '\0' ? folder : "/tmp", &about) != 0) {
        return "an unknown file system";
    }
    switch (static_cast<unsigned long>(about.f_type)) {
        case 0xEF53UL:
            return "ext4";
        case 0x01021994UL:
            return "tmpfs";
        case 0x9123683EUL:
            return "btrfs";
        case 0x58465342UL:
            return "xfs";
        case 0x794C7630UL:
            return "overlayfs";
        default: {
            char hex[32];
            std::snprintf(hex, sizeof hex, "fs 0x%lx", static_cast<unsigned long>(about.f_type));
            return hex;
        }
    }
}

// What users feel first: a host's whole conversions, beside the file work they cannot avoid and
// beside the other way to call, on the file system of the temporary folder.
std::vector<Comparison> HostRows() {
    std::vector<Comparison> rows;
    const std::string on = "host on " + TemporaryFileSystem() + ", ";
    // A server's pattern: new outputs in one folder, read and deleted by the host.
    const std::string cores = std::to_string(std::max(1u, std::thread::hardware_concurrency()));
    for (const std::string threads : {"1", "2", "4", "8", cores.c_str()}) {
        if (threads != cores && std::stoi(threads) >= std::stoi(cores)) {
            continue;
        }
        // One thread: the conversion with a new output against its floor; all cores: the
        // threaded host's throughput, at least 0.8 of the floor's.
        const bool one = threads == "1";
        const bool all = threads == cores;
        rows.push_back({on + "new outputs, " + threads + " threads, time vs file work",
                        "BM_HostNewOutputs/real_time/threads:" + threads,
                        "BM_HostNewOutputsFloor/real_time/threads:" + threads,
                        one || all ? Goal::WithinOfPeer : Goal::TimesOnly,
                        one   ? 1.2
                        : all ? 1.25
                              : 0});
    }
    // Records as they come, with a seal GIF: the 400 x 400 seal, and the mix of ten, beside the
    // same host's record whose picture is not a GIF (which the re-saver declines at once).
    for (const std::string &threads : {std::string("1"), cores}) {
        rows.push_back({on + "record with the 400x400 seal, " + threads + " threads, vs non-GIF",
                        "BM_HostSealRecord400/real_time/threads:" + threads,
                        "BM_HostNewOutputs/real_time/threads:" + threads, Goal::TimesOnly, 0});
        rows.push_back({on + "records with the ten seals, " + threads + " threads, vs non-GIF",
                        "BM_HostSealRecordMix/real_time/threads:" + threads,
                        "BM_HostNewOutputs/real_time/threads:" + threads, Goal::TimesOnly, 0});
    }
    rows.push_back({on + "memory vs file export", "BM_HostMemoryExport/real_time/threads:1",
                    "BM_HostFileExport/real_time/threads:1", Goal::OursFaster, 1.5});
    rows.push_back({on + "memory vs file export, " + cores + " threads",
                    "BM_HostMemoryExport/real_time/threads:" + cores,
                    "BM_HostFileExport/real_time/threads:" + cores, Goal::None, 0});
    return rows;
}

// The re-save in memory beside giflib's decode and encode of the same pictures: no file system
// takes part, so the rows run once, not again on tmpfs with the host's.
std::vector<Comparison> ResaveRows() {
    return {{"re-save of the 400x400 seal vs giflib's DGifSlurp+EGifSpew", "BM_ResaveOfTheSeal400",
             "BM_GiflibSlurpSpewOfTheSeal400", Goal::OursFaster, 2.0},
            {"re-save of the ten seals vs giflib's DGifSlurp+EGifSpew", "BM_ResaveOfTheSealMix",
             "BM_GiflibSlurpSpewOfTheSealMix", Goal::OursFaster, 2.0}};
}

// What a conversion gains and costs, then the parts (RC4, base64, escaping, documents) as
// detail without targets.
std::vector<Comparison> DetailRows() {
    std::vector<Comparison> rows;
    rows.push_back({"conversion, keystream kept vs built for it",
                    "BM_HostMemoryExport/real_time/threads:1",
                    "BM_MemoryExportColdKeystream/real_time", Goal::None, 0});
    const std::vector<Comparison> detail = {
        {"conversion, replaced output, 30 KB non-GIF", "BM_ConversionOfANonGif",
         "BM_IoFloorOfTheConversion", Goal::WithinOfPeer, 1.3},
        {"conversion, 30 KB GIF through giflib", "BM_ConversionOfARealGif",
         "BM_IoFloorOfTheConversion", Goal::None, 0},
        // The ratio is the wipe's time over the conversion's: its share of a conversion.
        {"wiping a conversion's buffers, its share", "BM_ConversionOfANonGif",
         "BM_WipeOfAConversionsBuffers", Goal::None, 0},
        {"RC4, a conversion's 3 payloads, one key", "BM_PayloadKeystream", "BM_OpenSslPayloads",
         Goal::None, 0},
        {"RC4, the payloads under a new key, vs afresh", "BM_PayloadKeystreamOfANewKey",
         "BM_PayloadsRc4AfreshEach", Goal::None, 0},
        {"RC4, 1 MiB from a fresh key schedule", "BM_Rc4Transform", "BM_OpenSslRc4", Goal::None, 0},
        {"base64 encoding, 1 MiB", "BM_Base64Encode", "BM_OpenSslEncodeBlock", Goal::OursFaster,
         5.0},
        {"base64 encoding against memcpy", "BM_Base64Encode", "BM_MemcpyOfTheEncodedSize",
         Goal::None, 0},
        {"base64 decoding, 1 MiB", "BM_PlatformBase64Decode", "BM_OpenSslDecodeBlock",
         Goal::OursFaster, 5.0},
        {"base64 decoding against memcpy", "BM_PlatformBase64Decode", "BM_MemcpyOfTheEncodedSize",
         Goal::None, 0},
        {"escaping, markup every 1000 bytes", "BM_EscapeText/1000", "BM_CopyOfTheText", Goal::None,
         0},
        {"escaping, markup every 4 bytes", "BM_EscapeText/4", "BM_CopyOfTheText", Goal::None, 0},
    };
    rows.insert(rows.end(), detail.begin(), detail.end());
    // The documents run the same instructions as pugixml's (a conversion builds 16 elements):
    // detail, without a target.
    for (const char *count : {"10000", "100000", "1000000"}) {
        rows.push_back({std::string("document of ") + count + " elements, pugixml",
                        std::string("BM_CXmlDoc/") + count, std::string("BM_Pugixml/") + count,
                        Goal::None, 0});
        rows.push_back({std::string("document of ") + count + " elements, tinyxml2",
                        std::string("BM_CXmlDoc/") + count, std::string("BM_Tinyxml2/") + count,
                        Goal::None, 0});
    }
    return rows;
}

// Time per element at a million elements against ten thousand: growth is linear when it is 1.
int PrintLinearGrowth(const vizizovive::bench::ComparisonReporter &results) {
    const auto &times = results.Times();
    auto small = times.find("BM_CXmlDoc/10000"), large = times.find("BM_CXmlDoc/1000000");
    if (small == times.end() || large == times.end())
        return 0;
    const double ratio = (large->second / 1e6) / (small->second / 1e4);
    std::printf("%-44s %-34s %-34s %9.2f  %-10s\n", "time per element, 1,000,000 vs 10,000",
                "BM_CXmlDoc/1000000", "BM_CXmlDoc/10000", ratio, "-");
    return 0;
}

// A whole conversion with RC4 computed afresh for each payload, as deciphering went before the
// keystream was kept, against one that meets the kept keystream: the library no longer has an
// afresh path, so it is derived from the cold conversion (whose key was set again, so that it
// builds the keystream its payloads need) with the payloads' cold deciphering replaced by RC4
// afresh, both measured on the conversion's own payloads.
void PrintAfreshConversion(const vizizovive::bench::ComparisonReporter &results) {
    const auto &times = results.Times();
    const auto kept = times.find("BM_HostMemoryExport/real_time/threads:1");
    const auto cold = times.find("BM_MemoryExportColdKeystream/real_time");
    const auto coldPayloads = times.find("BM_PayloadKeystreamOfANewKey");
    const auto afreshPayloads = times.find("BM_PayloadsRc4AfreshEach");
    if (kept == times.end() || cold == times.end() || coldPayloads == times.end() ||
        afreshPayloads == times.end()) {
        return;
    }
    const double afresh = cold->second - coldPayloads->second + afreshPayloads->second;
    std::printf("%-44s %-34s %-34s %9.2f  %-10s\n", "conversion, keystream kept vs RC4 afresh",
                "BM_HostMemoryExport/real_time/threads:1", "cold - payloads cold + afresh",
                afresh / kept->second, "-");
}

// Conversions per second with N threads of one host against N times one thread, shown without
// a target: each thread replaces its former output again and again, which the file system
// bounds (the README says what was measured).
void PrintThroughput(const vizizovive::bench::ComparisonReporter &results) {
    const auto &items = results.ItemsPerSecond();
    auto one = items.find("BM_ConversionThroughput/real_time/threads:1");
    if (one == items.end())
        return;
    for (const auto &entry : items) {
        const std::string prefix = "BM_ConversionThroughput/real_time/threads:";
        if (entry.first.compare(0, prefix.size(), prefix) != 0 || entry.first == one->first) {
            continue;
        }
        const int threads = std::stoi(entry.first.substr(prefix.size()));
        const double ratio = entry.second / (threads * one->second);
        std::printf("%-44s %-34s %-34s %9.2f  %-10s\n",
                    ("in-process, " + std::to_string(threads) + " threads vs " +
                     std::to_string(threads) + " x 1")
                        .c_str(),
                    ("threads:" + std::to_string(threads)).c_str(), "threads:1", ratio, "-");
    }
}

// The conversion and its floor timed in turn on one thread (BM_HostNewOutputsPaired): the same
// ratio as the host's one-thread row, with both sides meeting the machine in the same state.
int PrintPairedRow(const vizizovive::bench::ComparisonReporter &results) {
    const auto &ratios = results.OwnRatios();
    const auto paired = ratios.find("BM_HostNewOutputsPaired/real_time");
    const std::string what = "host on " + TemporaryFileSystem() + ", 1 thread, paired in turn";
    if (paired == ratios.end()) {
        std::printf("%-44s %-34s %-34s %9s\n", what.c_str(), "BM_HostNewOutputsPaired", "-",
                    "not run");
        return 1;
    }
    const bool met = paired->second <= 1.2;
    std::printf("%-44s %-34s %-34s %9.2f  %-10s %s\n", what.c_str(), "BM_HostNewOutputsPaired",
                "its file work, in turn", paired->second, "<= 1.20", met ? "met" : "MISSED");
    return met ? 0 : 1;
}

// --host-rows-only: only the host's rows (run with a filter of the host's benchmarks, for a
// second temporary folder on another file system); the flag is ours, not the library's.
bool TakeHostRowsOnlyFlag(int &argc, char **argv) {
    bool found = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--host-rows-only") == 0) {
            found = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return found;
}

}  // namespace

int main(int argc, char **argv) {
    // VIZIZOVIVE_KERNEL=portable (or ssse3, avx2) measures one block kernel instead of the
    // widest this processor runs.
    const char *kernel = std::getenv(vizizovive::KERNEL_SWITCH_VARIABLE);
    if (kernel != nullptr && *kernel != '\0' && !vizizovive::ForceKernel(kernel).Ok()) {
        std::fprintf(stderr, "no block kernel \"%s\" on this processor\n", kernel);
        return 2;
    }
    const bool hostRowsOnly = TakeHostRowsOnlyFlag(argc, argv);
    benchmark::Initialize(&argc, argv);
    vizizovive::bench::ComparisonReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nmachine: %u cores\n", std::thread::hardware_concurrency());
    std::vector<Comparison> rows = HostRows();
    if (!hostRowsOnly) {
        for (const std::vector<Comparison> &more : {ResaveRows(), DetailRows()}) {
            rows.insert(rows.end(), more.begin(), more.end());
        }
    }
    int missed = vizizovive::bench::PrintComparisons(reporter, rows);
    missed += PrintPairedRow(reporter);
    if (!hostRowsOnly) {
        missed += PrintLinearGrowth(reporter);
        PrintAfreshConversion(reporter);
        PrintThroughput(reporter);
    }
    std::printf("\n%d target(s) missed\n", missed);
    benchmark::Shutdown();
    return 0;
}
