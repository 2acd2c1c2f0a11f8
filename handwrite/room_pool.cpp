#include "handwrite/room_pool.h"

#include <mutex>
#include <vector>

#include "platform/lock.h"
#include "platform/locked_memory.h"

namespace vizizovive::handwrite {

namespace {

// Rooms come in sizes of whole pages doubling from the smallest, so that a room serves pictures
// of about the same size; larger ones are made and let go each time.
constexpr std::size_t SMALLEST_ROOM = 16 * 1024;
constexpr std::size_t LARGEST_KEPT_ROOM = 4 * 1024 * 1024;
constexpr int ROOM_SIZES = 9;  // 16 KiB .. 4 MiB
// The pool keeps at most this much: what about sixteen threads re-saving seal pictures at once
// hold, and well within the locked-memory limit of an ordinary user (8 MiB on most systems),
// which the library's own secrets share.
constexpr std::size_t KEPT_BYTES = 6 * 1024 * 1024;

int SizeClass(std::size_t size) {
    std::size_t room = SMALLEST_ROOM;
    for (int size_class = 0; size_class < ROOM_SIZES; ++size_class, room *= 2) {
        if (size <= room) {
            return size_class;
        }
    }
    return -1;
}

std::size_t ClassSize(int size_class) {
    return SMALLEST_ROOM << size_class;
}

std::size_t RoomSize(std::size_t size) {
    const int size_class = SizeClass(size);
    return size_class < 0 ? size : ClassSize(size_class);
}

struct RoomPool {
    platform::Lock lock;
    std::vector<void *> idle[ROOM_SIZES];
    std::size_t keptBytes = 0;

    RoomPool() {
        for (std::vector<void *> &rooms : idle) {
            rooms.reserve(KEPT_BYTES / SMALLEST_ROOM);
        }
    }
    ~RoomPool() {
        for (int size_class = 0; size_class < ROOM_SIZES; ++size_class) {
            for (void *room : idle[size_class]) {
                platform::FreeLockedPages(room, ClassSize(size_class));
            }
        }
    }
};

RoomPool &ThePool() {
    static RoomPool pool;
    return pool;
}

// Made while the library loads, never on a re-saving thread.
const bool poolMadeAtLoad = (ThePool(), true);

}  // namespace

void *TakeRoom(std::size_t size) {
    const int size_class = SizeClass(size);
    if (size_class >= 0) {
        RoomPool &pool = ThePool();
        std::lock_guard<platform::Lock> guard(pool.lock);
        std::vector<void *> &rooms = pool.idle[size_class];
        if (!rooms.empty()) {
            void *room = rooms.back();
            rooms.pop_back();
            pool.keptBytes -= ClassSize(size_class);
            return room;
        }
    }
    return platform::AllocateLockedPages(RoomSize(size));
}

void GiveBackRoom(void *room, std::size_t size) noexcept {
    if (room == nullptr) {
        return;
    }
    const int size_class = SizeClass(size);
    if (size_class >= 0 && ClassSize(size_class) <= LARGEST_KEPT_ROOM) {
        RoomPool &pool = ThePool();
        std::lock_guard<platform::Lock> guard(pool.lock);
        if (pool.keptBytes + ClassSize(size_class) <= KEPT_BYTES) {
            pool.idle[size_class].push_back(room);  // within the room reserved at load
            pool.keptBytes += ClassSize(size_class);
            return;
        }
    }
    platform::FreeLockedPages(room, RoomSize(size));
}

}  // namespace vizizovive::handwrite
