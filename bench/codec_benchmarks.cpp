// RC4, base64 and escaping beside OpenSSL and plain copies, on the same bytes.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "encodings/base64_decode.h"
#include "encodings/base64_encode.h"
#include "secrets/keystream.h"
#include "secrets/rc4.h"
#include "xml/escape.h"

namespace {

constexpr std::size_t SIZE_MEBIBYTE = 1 << 20;

std::vector<unsigned char> RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> bytes(size);
    for (auto &byte : bytes)
        byte = static_cast<unsigned char>(random());
    return bytes;
}

const std::vector<unsigned char> &Data() {
    static const std::vector<unsigned char> data = RandomBytes(SIZE_MEBIBYTE, 1);
    return data;
}

const std::vector<unsigned char> &Key() {
    static const std::vector<unsigned char> key = RandomBytes(256, 2);
    return key;
}

// A payload deciphered in place as the conversion deciphers it: through the key's kept
// keystream.
void ThroughKeptKeystream(std::vector<unsigned char> &buffer) {
    vizizovive::KeystreamFor(Key().data(), Key().size(), vizizovive::KeySettingGeneration())
        ->Apply(buffer.data(), buffer.size());
}

const std::string &EncodedData() {
    static const std::string text = vizizovive::Base64Encode(Data().data(), Data().size());
    return text;
}

void SetBytes(benchmark::State &state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// The payloads of one conversion of the 30 KB record: the record, its picture, its signature.
const std::vector<std::vector<unsigned char>> &ConversionPayloads() {
    static const std::vector<std::vector<unsigned char>> payloads = {
        RandomBytes(45 * 1024, 3), RandomBytes(30 * 1024, 4), RandomBytes(2 * 1024, 5)};
    return payloads;
}

std::size_t PayloadBytes() {
    std::size_t bytes = 0;
    for (const auto &payload : ConversionPayloads())
        bytes += payload.size();
    return bytes;
}

void BM_Rc4Transform(benchmark::State &state) {
    std::vector<unsigned char> buffer = Data();
    for (auto _ : state) {
        vizizovive::Rc4Transform(buffer.data(), buffer.size(), Key().data(), Key().size());
        benchmark::DoNotOptimize(buffer.data());
    }
    SetBytes(state, buffer.size());
}
BENCHMARK(BM_Rc4Transform);

// A fresh key schedule and the keystream over the whole buffer, as Rc4Transform does.
void OpenSslRc4(EVP_CIPHER_CTX *context, EVP_CIPHER *rc4, const std::vector<unsigned char> &in,
                std::vector<unsigned char> &out) {
    int length = 0;
    EVP_EncryptInit_ex(context, rc4, nullptr, nullptr, nullptr);
    EVP_CIPHER_CTX_set_key_length(context, static_cast<int>(Key().size()));
    EVP_EncryptInit_ex(context, nullptr, nullptr, Key().data(), nullptr);
    EVP_EncryptUpdate(context, out.data(), &length, in.data(), static_cast<int>(in.size()));
}

// OpenSSL's RC4 (from its legacy provider, loaded once for every benchmark that asks) and a
// context for it, both let go with the object.
class OpenSslRc4Cipher {
  public:
    OpenSslRc4Cipher() : rc4(Fetch()), context(EVP_CIPHER_CTX_new()) {}
    OpenSslRc4Cipher(const OpenSslRc4Cipher &) = delete;
    OpenSslRc4Cipher &operator=(const OpenSslRc4Cipher &) = delete;
    ~OpenSslRc4Cipher() {
        EVP_CIPHER_CTX_free(context);
        EVP_CIPHER_free(rc4);
    }

    bool Available() const { return rc4 != nullptr; }
    void Apply(const std::vector<unsigned char> &in, std::vector<unsigned char> &out) {
        OpenSslRc4(context, rc4, in, out);
    }

  private:
    static EVP_CIPHER *Fetch() {
        static OSSL_PROVIDER *legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        static OSSL_PROVIDER *base = OSSL_PROVIDER_load(nullptr, "default");
        (void)legacy;
        (void)base;
        return EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
    }

    EVP_CIPHER *rc4;
    EVP_CIPHER_CTX *context;
};

void BM_OpenSslRc4(benchmark::State &state) {
    OpenSslRc4Cipher cipher;
    if (!cipher.Available()) {
        state.SkipWithError("OpenSSL has no RC4 here");
        return;
    }
    std::vector<unsigned char> buffer = Data(), out(buffer.size());
    // Both must give the same bytes, or the comparison means nothing.
    std::vector<unsigned char> ours = Data();
    vizizovive::Rc4Transform(ours.data(), ours.size(), Key().data(), Key().size());
    cipher.Apply(buffer, out);
    if (out != ours) {
        state.SkipWithError("OpenSSL's RC4 and ours differ");
        return;
    }
    for (auto _ : state) {
        cipher.Apply(buffer, out);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state, buffer.size());
}
BENCHMARK(BM_OpenSslRc4);

// The same payloads, each under a fresh RC4 state from OpenSSL, as RC4 is defined.
void BM_OpenSslPayloads(benchmark::State &state) {
    OpenSslRc4Cipher cipher;
    if (!cipher.Available()) {
        state.SkipWithError("OpenSSL has no RC4 here");
        return;
    }
    const auto &payloads = ConversionPayloads();
    std::vector<std::vector<unsigned char>> out = payloads;
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        std::vector<unsigned char> ours = payloads[i];
        ThroughKeptKeystream(ours);
        cipher.Apply(payloads[i], out[i]);
        if (out[i] != ours) {
            state.SkipWithError("OpenSSL's RC4 and the kept keystream differ");
            return;
        }
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < payloads.size(); ++i) {
            cipher.Apply(payloads[i], out[i]);
        }
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state, PayloadBytes());
}
BENCHMARK(BM_OpenSslPayloads);

// Deciphers each of the conversion's payloads in turn with decipher(buffer), after
// beforeEach() once per round.
template <typename BeforeEach, typename Decipher>
void DecipherPayloads(benchmark::State &state, BeforeEach beforeEach, Decipher decipher) {
    std::vector<std::vector<unsigned char>> buffers = ConversionPayloads();
    for (auto _ : state) {
        beforeEach();
        for (auto &buffer : buffers) {
            decipher(buffer);
        }
        benchmark::DoNotOptimize(buffers.data());
    }
    SetBytes(state, PayloadBytes());
}

// Each payload under the one key, as the conversion deciphers them: through the key's kept
// keystream, which the first run builds.
void BM_PayloadKeystream(benchmark::State &state) {
    DecipherPayloads(
        state, [] {}, ThroughKeptKeystream);
}
BENCHMARK(BM_PayloadKeystream);

// A one-shot conversion (a new process, or a key just read from a file that differs from the
// last): the keystream is made first, by the payloads themselves.
void BM_PayloadKeystreamOfANewKey(benchmark::State &state) {
    DecipherPayloads(state, vizizovive::KeySettingChanged, ThroughKeptKeystream);
}
BENCHMARK(BM_PayloadKeystreamOfANewKey);

// The same payloads as deciphering went before the keystream was kept: RC4 afresh for each.
void BM_PayloadsRc4AfreshEach(benchmark::State &state) {
    DecipherPayloads(
        state, [] {},
        [](std::vector<unsigned char> &buffer) {
            vizizovive::Rc4Transform(buffer.data(), buffer.size(), Key().data(), Key().size());
        });
}
BENCHMARK(BM_PayloadsRc4AfreshEach);

void BM_Base64Encode(benchmark::State &state) {
    for (auto _ : state) {
        std::string text = vizizovive::Base64Encode(Data().data(), Data().size());
        benchmark::DoNotOptimize(text.data());
    }
    SetBytes(state, Data().size());
}
BENCHMARK(BM_Base64Encode);

void BM_OpenSslEncodeBlock(benchmark::State &state) {
    std::vector<unsigned char> out(EncodedData().size() + 1);
    for (auto _ : state) {
        EVP_EncodeBlock(out.data(), Data().data(), static_cast<int>(Data().size()));
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state, Data().size());
}
BENCHMARK(BM_OpenSslEncodeBlock);

void BM_MemcpyOfTheEncodedSize(benchmark::State &state) {
    std::vector<char> out(EncodedData().size());
    for (auto _ : state) {
        std::memcpy(out.data(), EncodedData().data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state, Data().size());
}
BENCHMARK(BM_MemcpyOfTheEncodedSize);

void BM_PlatformBase64Decode(benchmark::State &state) {
    const std::string &text = EncodedData();
    std::vector<unsigned char> out(Data().size());
    for (auto _ : state) {
        std::uint32_t written = 0;
        // The bytes are compared after the loop: a refusal would leave them otherwise.
        (void)vizizovive::DecodeStrictBase64(reinterpret_cast<const unsigned char *>(text.data()),
                                             static_cast<std::uint32_t>(text.size()), out.data(),
                                             static_cast<std::uint32_t>(out.size()), written);
        benchmark::DoNotOptimize(out.data());
    }
    if (out != Data())
        state.SkipWithError("the decoder gave other bytes");
    SetBytes(state, Data().size());
}
BENCHMARK(BM_PlatformBase64Decode);

void BM_OpenSslDecodeBlock(benchmark::State &state) {
    const std::string &text = EncodedData();
    std::vector<unsigned char> out(text.size());
    for (auto _ : state) {
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char *>(text.data()),
                        static_cast<int>(text.size()));
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state, Data().size());
}
BENCHMARK(BM_OpenSslDecodeBlock);

std::string TextWithMarkupEvery(std::size_t every) {
    std::string text(SIZE_MEBIBYTE, 'a');
    for (std::size_t i = 0; i < text.size(); i += every)
        text[i] = "<&>"[i % 3];
    return text;
}

void BM_EscapeText(benchmark::State &state) {
    const std::string text = TextWithMarkupEvery(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string escaped = vizizovive::EscapeText(text.c_str());
        benchmark::DoNotOptimize(escaped.data());
    }
    SetBytes(state, text.size());
}
BENCHMARK(BM_EscapeText)->Arg(1000)->Arg(4);

void BM_CopyOfTheText(benchmark::State &state) {
    const std::string text = TextWithMarkupEvery(1000);
    for (auto _ : state) {
        std::string copy(text);
        benchmark::DoNotOptimize(copy.data());
    }
    SetBytes(state, text.size());
}
BENCHMARK(BM_CopyOfTheText);

}  // namespace
