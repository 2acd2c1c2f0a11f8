// Large pages for large buffers, as the kernel sees them: the flags and huge pages of each
// mapping in /proc/self/smaps.
#include "platform/large_pages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/locked_memory.h"

namespace vizizovive::platform {
namespace {

struct Mapping {
    bool found = false;
    bool advised = false;               // "hg" among its VmFlags
    std::size_t hugePageKilobytes = 0;  // its AnonHugePages
};

// The mapping of this process that holds address.
Mapping MappingAt(const void *address) {
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    Mapping mapping;
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t begin = 0, end = 0;
        char dash = 0;
        std::istringstream header(line);
        if (header >> std::hex >> begin >> dash >> end && dash == '-') {
            if (inside) {
                break;
            }
            inside = begin <= wanted && wanted < end;
            mapping.found = inside;
        } else if (inside && line.rfind("AnonHugePages:", 0) == 0) {
            mapping.hugePageKilobytes = std::stoul(line.substr(std::strlen("AnonHugePages:")));
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            mapping.advised = (line + " ").find(" hg ") != std::string::npos;
        }
    }
    return mapping;
}

// The system's setting for transparent huge pages ("always [madvise] never"); empty where its
// kernel has none, and refuses the advice.
std::string HugePageSetting() {
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(setting, text);
    return text;
}

// Where the system maps huge pages on advice ("always" or "madvise").
bool SystemMapsAdvisedHugePages() {
    const std::string setting = HugePageSetting();
    return setting.find("[always]") != std::string::npos ||
           setting.find("[madvise]") != std::string::npos;
}

class FreshPages : public ::testing::Test {
  protected:
    static constexpr std::size_t LENGTH = 3 * LARGE_PAGES_LEAST;

    FreshPages()
        : pages(static_cast<char *>(::mmap(nullptr, LENGTH, PROT_READ | PROT_WRITE,
                                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {}
    ~FreshPages() override {
        if (pages != MAP_FAILED) {
            ::munmap(pages, LENGTH);
        }
    }

    char *const pages;
};

// Only pages wholly within the memory are advised: the pages at its ends may hold other
// allocations. Memory shorter than LARGE_PAGES_LEAST is left alone.
TEST_F(FreshPages, OnlyWholePagesOfLongEnoughMemoryAreAdvised) {
    if (HugePageSetting().empty()) {
        GTEST_SKIP() << "this kernel has no transparent huge pages";
    }
    ASSERT_NE(pages, MAP_FAILED);
    const std::size_t page = LockedPageSize();
    struct Case {
        const char *what;
        std::size_t offset, length;
        bool firstPageAdvised, secondPageAdvised, lastPageAdvised, pageAfterAdvised;
    };
    const Case cases[] = {
        {"aligned, LARGE_PAGES_LEAST long", 0, LARGE_PAGES_LEAST, true, true, true, false},
        {"starting inside a page, ending inside one", 100, LARGE_PAGES_LEAST, false, true, false,
         false},
        {"one byte short of LARGE_PAGES_LEAST", 0, LARGE_PAGES_LEAST - 1, false, false, false,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::madvise(pages, LENGTH, MADV_NOHUGEPAGE), 0);  // undoes the previous case
        AdviseLargePages(pages + c.offset, c.length);
        const std::size_t lastPage = (c.offset + c.length - 1) / page * page;
        EXPECT_EQ(MappingAt(pages).advised, c.firstPageAdvised);
        EXPECT_EQ(MappingAt(pages + page).advised, c.secondPageAdvised);
        EXPECT_EQ(MappingAt(pages + lastPage).advised, c.lastPageAdvised);
        EXPECT_EQ(MappingAt(pages + lastPage + page).advised, c.pageAfterAdvised);
    }
}

// A large buffer that a conversion fills is mapped in huge pages where the system has them.
TEST(ReserveFreshRoom, MapsALargeBufferInHugePages) {
    if (!SystemMapsAdvisedHugePages()) {
        GTEST_SKIP() << "transparent huge pages are off on this system";
    }
    std::string buffer;
    ReserveFreshRoom(buffer, 8 * LARGE_PAGES_LEAST);
    ASSERT_GE(buffer.capacity(), 8 * LARGE_PAGES_LEAST);
    buffer.resize(buffer.capacity(), 'x');
    const Mapping mapping = MappingAt(buffer.data() + buffer.size() / 2);
    ASSERT_TRUE(mapping.found);
    EXPECT_TRUE(mapping.advised);
    EXPECT_GT(mapping.hugePageKilobytes, 0u);
}

}  // namespace
}  // namespace vizizovive::platform
