#include "secrets/keystream.h"

#include <algorithm>
#include <cstring>

namespace vizizovive {

namespace {

// The key as the schedule reads it: a shorter key repeats, bytes past 256 are never read.
void ScheduleBytes(const unsigned char *key, std::size_t keyLength,
                   unsigned char (&schedule)[KEYSTREAM_SCHEDULE_BYTES]) {
    if (keyLength >= KEYSTREAM_SCHEDULE_BYTES) {
        std::memcpy(schedule, key, KEYSTREAM_SCHEDULE_BYTES);
        return;
    }
    for (std::size_t i = 0; i < KEYSTREAM_SCHEDULE_BYTES; ++i) {
        schedule[i] = keyLength == 0 ? 0 : key[i % keyLength];
    }
}

// The kept keystream, replaced when a payload comes under another key.
struct KeptKeystream {
    platform::Lock lock;
    std::shared_ptr<Keystream> current;
};

KeptKeystream &TheKeptKeystream() {
    static KeptKeystream kept;
    return kept;
}

// Made while the library loads, never at first use on a converting thread: see "Process-wide
// objects" in CONTRIBUTING.md.
const bool keptKeystreamMadeAtLoad = (TheKeptKeystream(), true);

std::atomic<unsigned long> keySettingGeneration{0};

}  // namespace

// The stream is written only as far as it is built.
Keystream::Keystream(const unsigned char *key, std::size_t keyLength)
    : stream(KEYSTREAM_CACHE_LIMIT) {
    stream.SetWritten(0);
    ScheduleBytes(key, keyLength, schedule);
    Rc4Setup(state, schedule, KEYSTREAM_SCHEDULE_BYTES);
}

Keystream::~Keystream() {
    WipeSecret(schedule, sizeof schedule);
    WipeSecret(&state, sizeof state);
}

// Every byte is compared, whichever differs; a full-length key is compared where it lies.
bool Keystream::Matches(const unsigned char *key, std::size_t keyLength) const {
    unsigned char repeated[KEYSTREAM_SCHEDULE_BYTES];
    const bool whole = keyLength >= KEYSTREAM_SCHEDULE_BYTES;
    if (!whole) {
        ScheduleBytes(key, keyLength, repeated);
    }
    const unsigned char *other = whole ? key : repeated;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < KEYSTREAM_SCHEDULE_BYTES; ++i) {
        difference |= static_cast<unsigned char>(other[i] ^ schedule[i]);
    }
    if (!whole) {
        WipeSecret(repeated, sizeof repeated);
    }
    return difference == 0;
}

// The keystream is made by enciphering zero bytes.
void Keystream::Build(std::size_t length) {
    std::lock_guard<platform::Lock> guard(making);
    const std::size_t from = built.load(std::memory_order_relaxed);
    if (from >= length) {
        return;
    }
    std::memset(stream.Data() + from, 0, length - from);
    Rc4Crypt(state, stream.Data() + from, static_cast<std::int32_t>(length - from));
    stream.SetWritten(length);
    built.store(length, std::memory_order_release);
}

void Keystream::Apply(unsigned char *data, std::size_t length, const BlockKernel &kernel,
                      KeystreamTail *tail) {
    const std::size_t kept = std::min(length, KEYSTREAM_CACHE_LIMIT);
    if (built.load(std::memory_order_acquire) < kept) {
        Build(kept);
    }
    kernel.xorBytes(data, stream.Data(), kept);
    if (length > kept) {
        ApplyPastLimit(data + kept, length - kept, kernel, tail);
    }
}

// Built to the limit, so the state there no longer changes: the tail as far as its room
// reaches, then RC4 from the state where the tail ends.
void Keystream::ApplyPastLimit(unsigned char *data, std::size_t length, const BlockKernel &kernel,
                               KeystreamTail *tail) const {
    const std::size_t covered = tail != nullptr ? tail->Cover(state, data, length, kernel) : 0;
    if (covered < length) {
        Rc4State rest = covered > 0 ? tail->state : state;
        Rc4CryptAll(rest, data + covered, length - covered);
        WipeSecret(&rest, sizeof rest);
    }
}

KeystreamTail::~KeystreamTail() {
    WipeSecret(&state, sizeof state);
}

// What the tail holds is XORed in; past it, the payload is deciphered by RC4, which stores the
// keystream in the tail as it goes: one pass over the payload and the tail, and the tail's
// pages are only written.
std::size_t KeystreamTail::Cover(const Rc4State &atLimit, unsigned char *data, std::size_t length,
                                 const BlockKernel &kernel) {
    const std::size_t covered = std::min(length, room);
    if (covered == 0) {
        return 0;
    }
    if (made > 0) {
        kernel.xorBytes(data, bytes->Data(), std::min(made, covered));
    }
    if (made < covered) {
        if (!bytes) {
            bytes = std::make_unique<SecretBytes>(room);
            bytes->SetWritten(0);
            state = atLimit;
        }
        Rc4CryptKeepingKeystream(state, data + made, bytes->Data() + made, covered - made);
        made = covered;
        bytes->SetWritten(made);
    }
    return covered;
}

unsigned long KeySettingGeneration() {
    return keySettingGeneration.load(std::memory_order_acquire);
}

std::shared_ptr<Keystream> KeystreamFor(const unsigned char *key, std::size_t keyLength,
                                        unsigned long generation) {
    KeptKeystream &kept = TheKeptKeystream();
    std::lock_guard<platform::Lock> guard(kept.lock);
    if (kept.current && kept.current->Matches(key, keyLength)) {
        return kept.current;
    }
    std::shared_ptr<Keystream> made =
        std::allocate_shared<Keystream>(SecretAllocator<Keystream>(), key, keyLength);
    if (generation == KeySettingGeneration()) {
        kept.current = made;
    }
    return made;
}

// The generation changes under the lock, so a keystream made under the former one is never
// kept after the change.
void KeySettingChanged() {
    KeptKeystream &kept = TheKeptKeystream();
    std::shared_ptr<Keystream> dropped;
    {
        std::lock_guard<platform::Lock> guard(kept.lock);
        keySettingGeneration.fetch_add(1, std::memory_order_acq_rel);
        dropped.swap(kept.current);
    }
}

}  // namespace vizizovive
