// Opening and sealing the "JIAMI" envelope of a 1 MiB JSON text (the size of a
// large seed table), with the three steps of opening measured apart.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/base64.h"
#include "foundation/gzip.h"
#include "foundation/xxtea.h"

namespace {

const std::string& JsonText() {
  static const std::string text = [] {
    std::string t = "{\"items\":[";
    for (int i = 0; t.size() < (1u << 20) - 200; ++i) {
      if (i) t += ',';
      t += "{\"id\":" + std::to_string(100000 + i) + ",\"level\":" + std::to_string(i % 7) +
           ",\"seed\":\"AhBs3cDe4fGh5iJk6lMn7oPq8rSt9uVw0xYz\",\"name\":\"\xE5\x8D\xA1\xE7\x89\x8C\"}";
    }
    t += "]}";
    return t;
  }();
  return text;
}

const std::string& Sealed() {
  static const std::string sealed = VDX::XXTEA::VDXResEncrypt(JsonText());
  return sealed;
}

void BM_EnvelopeOpen(benchmark::State& state) {
  const std::string& sealed = Sealed();
  for (auto _ : state) benchmark::DoNotOptimize(VDX::XXTEA::VDXResDecrypt(sealed));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * JsonText().size()));
}
BENCHMARK(BM_EnvelopeOpen)->Unit(benchmark::kMillisecond);

void BM_EnvelopeSeal(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(VDX::XXTEA::VDXResEncrypt(JsonText()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * JsonText().size()));
}
BENCHMARK(BM_EnvelopeSeal)->Unit(benchmark::kMillisecond);

void BM_OpenStepBase64(benchmark::State& state) {
  std::string_view body = std::string_view(Sealed()).substr(5);
  for (auto _ : state) benchmark::DoNotOptimize(VDX::Base64::Decode(body));
}
BENCHMARK(BM_OpenStepBase64)->Unit(benchmark::kMillisecond);

void BM_OpenStepDecrypt(benchmark::State& state) {
  VDX::Bytes cipher = VDX::Base64::Decode(std::string_view(Sealed()).substr(5));
  const std::string key = VDX::XXTEA::GetResKey();
  for (auto _ : state) benchmark::DoNotOptimize(VDX::XXTEA::Decrypt(cipher, key));
}
BENCHMARK(BM_OpenStepDecrypt)->Unit(benchmark::kMillisecond);

void BM_OpenStepGunzip(benchmark::State& state) {
  VDX::Bytes packed = VDX::GZip::Compress(JsonText());
  for (auto _ : state) benchmark::DoNotOptimize(VDX::GZip::Decompress(packed));
}
BENCHMARK(BM_OpenStepGunzip)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
