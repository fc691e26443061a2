// The reward SDK seals every request body with AES-256-CFB and Base64 and opens every answer the
// same way; both directions run on the main thread, so they must stay far below a frame.
#include "platform/crypto/crypto.hpp"

#include <benchmark/benchmark.h>

namespace pc = platform::crypto;

namespace {

// A throwaway key of the size the reward bodies use; its value does not change the cost.
const pc::Bytes kKey(32, 0x5a);
const pc::Bytes kIv = pc::toBytes("fedcba9876543210");

pc::Bytes body(std::size_t size) {
    pc::Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = std::uint8_t('a' + i % 26);
    return out;
}

void SealBody(benchmark::State& state) {
    const auto plain = body(std::size_t(state.range(0)));
    for (auto _ : state) {
        auto cipher = pc::aesCfb128Encrypt(kKey, kIv, plain);
        auto text = pc::base64Encode(*cipher);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(SealBody)->Arg(1024)->Arg(16 * 1024);

void OpenBody(benchmark::State& state) {
    const auto text = pc::base64Encode(*pc::aesCfb128Encrypt(kKey, kIv, body(std::size_t(state.range(0)))));
    for (auto _ : state) {
        auto cipher = pc::base64Decode(text);
        auto plain = pc::aesCfb128Decrypt(kKey, kIv, *cipher);
        benchmark::DoNotOptimize(plain);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(OpenBody)->Arg(1024)->Arg(16 * 1024);

void Md5OfKey(benchmark::State& state) {
    const std::string text = "a-release-key-of-some-length";
    for (auto _ : state) benchmark::DoNotOptimize(pc::md5Hex(text));
}
BENCHMARK(Md5OfKey);

void DesCbcShortText(benchmark::State& state) {
    const auto key = pc::toBytes("k8bytes!");
    const auto iv = pc::toBytes("iv8bytes");
    const auto plain = pc::toBytes("1234.56");
    for (auto _ : state) {
        auto cipher = pc::desCbcEncrypt(key, iv, plain, pc::Padding::Pkcs7);
        benchmark::DoNotOptimize(cipher);
    }
}
BENCHMARK(DesCbcShortText);

} // namespace

BENCHMARK_MAIN();
