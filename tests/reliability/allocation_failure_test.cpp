// Running out of memory at any allocation of a conversion costs nothing: the global allocation
// functions are replaced by ones that fail on demand, and the conversion is run with the k-th
// allocation failing for k = 1, 2, ... until one conversion completes without reaching k; once
// failing only the k-th, once failing every allocation from the k-th on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "tests/conversion/conversion_fixture.h"

namespace {

struct AllocationPlan {
    bool armed = false;
    bool onward = false;
    long failAt = 0;
    long seen = 0;
    long live = 0;  // allocations not yet released, while armed or not
};

AllocationPlan plan;

bool ShouldFail() {
    if (!plan.armed) {
        return false;
    }
    ++plan.seen;
    return plan.onward ? plan.seen >= plan.failAt : plan.seen == plan.failAt;
}

void *Allocate(std::size_t size, std::size_t alignment) {
    void *memory = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        memory = std::malloc(size == 0 ? 1 : size);
    } else if (::posix_memalign(&memory, alignment, size == 0 ? 1 : size) != 0) {
        memory = nullptr;
    }
    if (memory != nullptr) {
        ++plan.live;
    }
    return memory;
}

void Release(void *memory) {
    if (memory != nullptr) {
        --plan.live;
        std::free(memory);
    }
}

void *AllocateOrThrow(std::size_t size, std::size_t alignment) {
    if (ShouldFail()) {
        throw std::bad_alloc();
    }
    void *memory = Allocate(size, alignment);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

void *AllocateOrNull(std::size_t size, std::size_t alignment) noexcept {
    return ShouldFail() ? nullptr : Allocate(size, alignment);
}

constexpr std::size_t PLAIN_ALIGNMENT = alignof(std::max_align_t);

}  // namespace

void *operator new(std::size_t size) {
    return AllocateOrThrow(size, PLAIN_ALIGNMENT);
}
void *operator new[](std::size_t size) {
    return AllocateOrThrow(size, PLAIN_ALIGNMENT);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    return AllocateOrNull(size, PLAIN_ALIGNMENT);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
    return AllocateOrNull(size, PLAIN_ALIGNMENT);
}
void *operator new(std::size_t size, std::align_val_t alignment) {
    return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void *operator new[](std::size_t size, std::align_val_t alignment) {
    return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void *operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept {
    return AllocateOrNull(size, static_cast<std::size_t>(alignment));
}
void *operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t &) noexcept {
    return AllocateOrNull(size, static_cast<std::size_t>(alignment));
}
void operator delete(void *memory) noexcept {
    Release(memory);
}
void operator delete[](void *memory) noexcept {
    Release(memory);
}
void operator delete(void *memory, std::size_t) noexcept {
    Release(memory);
}
void operator delete[](void *memory, std::size_t) noexcept {
    Release(memory);
}
void operator delete(void *memory, const std::nothrow_t &) noexcept {
    Release(memory);
}
void operator delete[](void *memory, const std::nothrow_t &) noexcept {
    Release(memory);
}
void operator delete(void *memory, std::align_val_t) noexcept {
    Release(memory);
}
void operator delete[](void *memory, std::align_val_t) noexcept {
    Release(memory);
}
void operator delete(void *memory, std::size_t, std::align_val_t) noexcept {
    Release(memory);
}
void operator delete[](void *memory, std::size_t, std::align_val_t) noexcept {
    Release(memory);
}
void operator delete(void *memory, std::align_val_t, const std::nothrow_t &) noexcept {
    Release(memory);
}
void operator delete[](void *memory, std::align_val_t, const std::nothrow_t &) noexcept {
    Release(memory);
}

namespace vizizovive::testing {
namespace {

// Trace lines land in fixed room, so that taking them needs no memory.
char lastLine[1100];
int lineCount = 0;
void KeepLastLine(const char *line) {
    std::strncpy(lastLine, line, sizeof lastLine - 1);
    ++lineCount;
}

class AllocationFailures : public ConversionTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override { KTSetTraceSink(KeepLastLine); }
    void TearDown() override { KTSetTraceSink(nullptr); }
};

TEST_P(AllocationFailures, EachFailingAllocationCostsNothing) {
    const bool onward = GetParam();
    SealRecord record;
    WriteFile(input, record.InputText());
    const std::string former = "former output";
    // The key's keystream and the conversion's buffers are kept from one conversion to the
    // next; the first one makes them. A failed conversion may leave the kept buffers smaller
    // or larger than a whole one does, so a whole conversion after it shows whether anything
    // was lost.
    auto convertOnAThread = [&] {
        int result = -1;
        std::thread([&] { result = Convert(); }).join();
        return result;
    };
    WriteFile(output, former);
    ASSERT_EQ(convertOnAThread(), 0);
    WriteFile(output, former);
    ASSERT_EQ(convertOnAThread(), 0);
    const long liveSteady = plan.live;
    int completedAnyway = 0;
    long k = 1;
    for (;; ++k) {
        WriteFile(output, former);
        plan.seen = 0;
        plan.failAt = k;
        plan.onward = onward;
        int result = -1;
        std::thread([&] {
            plan.armed = true;
            result = Convert();
            plan.armed = false;
        }).join();
        const bool reached = plan.seen >= k;
        EXPECT_TRUE(LeftoverImageFiles(tempFolder).empty()) << "allocation " << k;
        EXPECT_EQ(work.Names().size(), 3u) << "allocation " << k << ": a partial file";
        if (!reached) {
            EXPECT_EQ(result, 0);
            break;
        }
        if (result == 0) {
            // The re-saver copes without the memory it could not have and leaves the picture.
            ++completedAnyway;
        } else {
            EXPECT_EQ(result, 404) << "allocation " << k;
            EXPECT_STREQ(lastLine, "Out of memory.") << "allocation " << k;
            EXPECT_EQ(ReadFile(output), former) << "allocation " << k;
        }
        EXPECT_EQ(convertOnAThread(), 0);
        EXPECT_EQ(plan.live, liveSteady) << "allocation " << k << ": memory not released";
    }
    std::cout << "[ injected ] " << (k - 1) << " allocation points"
              << (onward ? " (every allocation from k on)" : " (only the k-th)") << ", "
              << completedAnyway << " completed without the failed allocation\n";
    EXPECT_GT(k, 20) << "a conversion allocates more than this";
}

INSTANTIATE_TEST_SUITE_P(Modes, AllocationFailures, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "EveryAllocationFromKOn" : "OnlyTheKth";
                         });

}  // namespace
}  // namespace vizizovive::testing
