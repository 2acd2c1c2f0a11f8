// The kept keystream gives exactly the bytes of a fresh RC4 under the key, whatever order and
// lengths the payloads come in, from many threads at once, and across key changes.
#include "secrets/keystream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "secrets/rc4.h"

namespace vizizovive {
namespace {

std::string RandomBytes(std::mt19937 &random, std::size_t length) {
    std::string bytes(length, '\0');
    for (char &byte : bytes) {
        byte = static_cast<char>(random());
    }
    return bytes;
}

const unsigned char *Data(const std::string &bytes) {
    return reinterpret_cast<const unsigned char *>(bytes.data());
}

std::string FreshRc4(std::string data, const std::string &key) {
    Rc4Transform(reinterpret_cast<unsigned char *>(&data[0]), data.size(), Data(key), key.size());
    return data;
}

std::string Kept(Keystream &keystream, std::string data, const BlockKernel &kernel) {
    keystream.Apply(reinterpret_cast<unsigned char *>(&data[0]), data.size(), kernel);
    return data;
}

// Lengths on both sides of the limit, growing and then shrinking, so that the stream is
// extended, read within, and run past.
TEST(Keystream, GivesTheBytesOfAFreshRc4AtEveryLengthInAnyOrder) {
    std::mt19937 random(11);
    const std::string key = RandomBytes(random, 360);
    const std::size_t limit = KEYSTREAM_CACHE_LIMIT;
    const std::vector<std::size_t> lengths = {
        0, 1, 31, 4096, limit - 1, limit, limit + 1, 5, limit * 3 + 7, limit / 2, 100000, 1, 0};
    for (const BlockKernel *kernel : AvailableKernels()) {
        Keystream keystream(Data(key), key.size());
        for (std::size_t length : lengths) {
            const std::string data = RandomBytes(random, length);
            ASSERT_EQ(Kept(keystream, data, *kernel), FreshRc4(data, key))
                << kernel->name << ", " << length << " bytes";
        }
    }
    // Built at once past the limit, from nothing.
    Keystream keystream(Data(key), key.size());
    const std::string data = RandomBytes(random, limit * 2);
    EXPECT_EQ(Kept(keystream, data, ActiveKernel()), FreshRc4(data, key));
}

// A tail shared by a conversion's payloads: each payload, shorter or longer than the tail's room,
// before or after the tail was made as far as it reaches, still gets a fresh RC4's bytes; so does
// a payload through a tail of no room.
TEST(KeystreamTail, GivesTheBytesOfAFreshRc4WhereverThePayloadsEnd) {
    std::mt19937 random(12);
    const std::string key = RandomBytes(random, 360);
    const std::size_t limit = KEYSTREAM_CACHE_LIMIT;
    const std::size_t room = 3000;
    const std::vector<std::vector<std::size_t>> conversions = {
        {limit + 2 * room, limit + room, limit + 10, 7},  // the record, then payloads inside it
        {limit + 10, limit + room - 1, limit + room, limit + room + 1, limit + 3 * room},
        {limit, limit - 1, limit + 1},
    };
    for (const BlockKernel *kernel : AvailableKernels()) {
        Keystream keystream(Data(key), key.size());
        for (const std::vector<std::size_t> &lengths : conversions) {
            for (const std::size_t tailRoom : {room, std::size_t{0}}) {
                KeystreamTail tail(tailRoom);
                for (const std::size_t length : lengths) {
                    std::string data = RandomBytes(random, length);
                    const std::string expected = FreshRc4(data, key);
                    keystream.Apply(reinterpret_cast<unsigned char *>(&data[0]), data.size(),
                                    *kernel, &tail);
                    ASSERT_EQ(data, expected)
                        << kernel->name << ", room " << tailRoom << ", " << length << " bytes";
                }
            }
        }
    }
}

TEST(Keystream, BelongsToEveryKeyThatSchedulesTheSame) {
    std::mt19937 random(12);
    const std::string key = RandomBytes(random, 360);
    Keystream keystream(Data(key), key.size());
    std::string past = key;
    past[300] = static_cast<char>(past[300] ^ 1);  // the schedule never reads byte 300
    std::string within = key;
    within[10] = static_cast<char>(within[10] ^ 1);
    EXPECT_TRUE(keystream.Matches(Data(key), key.size()));
    EXPECT_TRUE(keystream.Matches(Data(past), past.size()));
    EXPECT_FALSE(keystream.Matches(Data(within), within.size()));
    EXPECT_FALSE(keystream.Matches(Data(key), 255));

    // A short key repeats in the schedule, as RC4 reads it.
    const std::string shortKey = "Key";
    Keystream repeated(Data(shortKey), shortKey.size());
    const std::string data = RandomBytes(random, 1000);
    EXPECT_EQ(Kept(repeated, data, ActiveKernel()), FreshRc4(data, shortKey));
}

// Threads start together on a new stream, each asking for other lengths, so that making more
// stream and reading what is made overlap.
TEST(Keystream, ThreadsAtOnceEachGetTheFreshRc4Bytes) {
    std::mt19937 random(13);
    const std::string key = RandomBytes(random, 360);
    for (int round = 0; round < 4; ++round) {
        Keystream keystream(Data(key), key.size());
        std::vector<std::string> inputs, outputs(8);
        for (int t = 0; t < 8; ++t) {
            inputs.push_back(RandomBytes(random, 1000 + random() % (KEYSTREAM_CACHE_LIMIT + 5000)));
        }
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back(
                [&, t] { outputs[t] = Kept(keystream, inputs[t], ActiveKernel()); });
        }
        for (std::thread &thread : threads) {
            thread.join();
        }
        for (int t = 0; t < 8; ++t) {
            ASSERT_EQ(outputs[t], FreshRc4(inputs[t], key)) << "thread " << t;
        }
    }
}

// The kept stream follows the key it is asked for, and a forgotten one is made again.
TEST(KeystreamFor, FollowsEachChangeOfKey) {
    std::mt19937 random(14);
    const std::string first = RandomBytes(random, 360), second = RandomBytes(random, 360);
    for (int round = 0; round < 6; ++round) {
        const std::string &key = round % 3 == 2 ? second : first;
        if (round == 4) {
            KeySettingChanged();
        }
        std::string data = RandomBytes(random, 5000);
        const std::string expected = FreshRc4(data, key);
        KeystreamFor(Data(key), key.size(), KeySettingGeneration())
            ->Apply(reinterpret_cast<unsigned char *>(&data[0]), data.size());
        ASSERT_EQ(data, expected) << "round " << round;
    }
}

}  // namespace
}  // namespace vizizovive
