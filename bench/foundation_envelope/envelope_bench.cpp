// Opening and sealing the "JIAMI" envelope of a 1 MiB JSON text, with the three
// steps of opening measured apart. The verdicts: opening the envelope as a whole
// process (this program with --open) against `gzip -dc` of the envelope's own
// gzip bytes, on that text and on a seed table of 20,000 items, within 1.5
// times; and the seed package's copy of the envelope against the foundation's
// on the seed table, in-process, within 1.1 times.
//
//   foundation_envelope_bench [--smoke]
//   foundation_envelope_bench --open FILE | --open-seeds FILE   (prints the text)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/common/verdict.h"
#include "bench/seeds_system/bench_world.h"
#include "seeds/util/xxtea.h"
#include "tests/support/temp_dir.h"

#include "foundation/base64.h"
#include "foundation/gzip.h"
#include "foundation/xxtea.h"

namespace {

// Built on first use and then shared. An item with its comma takes 86 bytes, so stopping 200 bytes
// short of 1 MiB leaves room for the last item and the closing brackets.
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

// Sealed once, so the benchmarks that open it share the same input.
const std::string& Sealed() {
  static const std::string sealed = VDX::XXTEA::VDXResEncrypt(JsonText());
  return sealed;
}

void BM_EnvelopeOpen(benchmark::State& state) {
  // Fetched before the loop, which keeps the sealing out of the timed part.
  const std::string& sealed = Sealed();
  for (auto _ : state) benchmark::DoNotOptimize(VDX::XXTEA::VDXResDecrypt(sealed));
  // Counts bytes of plain text, not of the envelope, so the opening and sealing rates can be
  // compared directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * JsonText().size()));
}
BENCHMARK(BM_EnvelopeOpen)->Unit(benchmark::kMillisecond);

void BM_EnvelopeSeal(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(VDX::XXTEA::VDXResEncrypt(JsonText()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * JsonText().size()));
}
BENCHMARK(BM_EnvelopeSeal)->Unit(benchmark::kMillisecond);

void BM_OpenStepBase64(benchmark::State& state) {
  // Skips the five-character mark in front of the Base64 text. The view stays valid because Sealed
  // returns a static string.
  std::string_view body = std::string_view(Sealed()).substr(5);
  for (auto _ : state) benchmark::DoNotOptimize(VDX::Base64::Decode(body));
}
BENCHMARK(BM_OpenStepBase64)->Unit(benchmark::kMillisecond);

void BM_OpenStepDecrypt(benchmark::State& state) {
  // Decoding happens here, outside the loop, so that only the decryption is timed.
  VDX::Bytes cipher = VDX::Base64::Decode(std::string_view(Sealed()).substr(5));
  const std::string key = VDX::XXTEA::GetResKey();
  for (auto _ : state) benchmark::DoNotOptimize(VDX::XXTEA::Decrypt(cipher, key));
}
BENCHMARK(BM_OpenStepDecrypt)->Unit(benchmark::kMillisecond);

void BM_OpenStepGunzip(benchmark::State& state) {
  // Packs the text directly instead of taking the bytes from the envelope, so this step needs
  // neither Base64 nor the key.
  VDX::Bytes packed = VDX::GZip::Compress(JsonText());
  for (auto _ : state) benchmark::DoNotOptimize(VDX::GZip::Decompress(packed));
}
BENCHMARK(BM_OpenStepGunzip)->Unit(benchmark::kMillisecond);

// A file that cannot be opened reads as an empty string, with no error raised here.
std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& path, std::string_view bytes) {
  // The temporary stream closes at the end of this statement, so the data has left its buffer
  // before a child process opens the file.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Our side as a process: read the envelope, open it, write the text out, as
// gzip -dc reads, inflates and writes.
int OpenToStdout(const char* path, bool seeds) {
  // An exception becomes exit code 1, which RunProcess reports to the parent as a negative sample,
  // so a failed open is not timed as a fast one.
  try {
    const std::string sealed = ReadAll(path);
    const std::string text = seeds ? SolitaireSeed::XXTEA::VDXResDecrypt(sealed) : VDX::XXTEA::VDXResDecrypt(sealed);
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Checked before anything else, so the child process started for a sample only opens its file
  // and exits, without making the inputs or running benchmarks.
  if (argc == 3 && (!std::strcmp(argv[1], "--open") || !std::strcmp(argv[1], "--open-seeds")))
    return OpenToStdout(argv[2], !std::strcmp(argv[1], "--open-seeds"));
  // Static so that the lambda below can use it without a capture, and so that the directory lasts
  // while the comparisons run their child processes.
  static vdxtest::TempDir temp("envelope-bench");
  return vdxbench::BenchmarkMain(argc, argv, [](bool smoke) {
    static const std::string table = seedbench::MakeTable(1, smoke ? 2000 : 20000);
    const std::string self = vdxbench::SelfPath();
    std::vector<vdxbench::Comparison> cs;
    struct Input {
      const char* name;
      const std::string* text;
    };
    for (Input in : {Input{"the 1 MiB text", &JsonText()}, Input{"a 20,000-item seed table", &table}}) {
      // The number of comparisons so far makes the name unique, as each input adds at least one:
      // the text gets table0.jiami, the seed table table1.jiami.
      const auto sealed = temp.path() / ("table" + std::to_string(cs.size()) + ".jiami");
      const auto gz = sealed.string() + ".gz";
      WriteAll(sealed, VDX::XXTEA::VDXResEncrypt(*in.text));
      const VDX::Bytes packed = VDX::GZip::Compress(*in.text);
      WriteAll(gz, std::string_view(reinterpret_cast<const char*>(packed.data()), packed.size()));
      // Compares addresses, not contents: only the entry that points at the table counts as the
      // seed table.
      const bool seedTable = in.text == &table;
      for (bool seeds : {false, true}) {
        // The text is opened by the foundation alone, the seed table by both copies, which makes
        // three whole-process comparisons.
        if (seeds && !seedTable) continue;
        vdxbench::Comparison c;
        c.what = std::string(seeds ? "seed package" : "foundation") + " envelope open, whole process, " + in.name;
        c.peer = "gzip -dc of its gzip bytes";
        const std::string mode = seeds ? "--open-seeds" : "--open";
        // Captures by value, because these functions are called after this lambda has returned and
        // its locals are gone.
        c.ours = [self, mode, sealed] { return vdxbench::RunProcess({self, mode, sealed.string()}); };
        c.theirs = [gz] { return vdxbench::RunProcess({"gzip", "-dc", gz}); };
        c.target = 1.5;
        c.rounds = 21;
        c.smokeRounds = 1;
        cs.push_back(c);
      }
    }
    // Static because the timing lambdas read it without a capture, after this function has
    // returned.
    static const std::string sealedTable = VDX::XXTEA::VDXResEncrypt(table);
    vdxbench::Comparison copies;
    copies.what = "seed package envelope open, a 20,000-item seed table";
    copies.peer = "the foundation's";
    // Both sides repeat equally often, so the ratio is unaffected, but the printed medians cover
    // all the repetitions: five opens in a full run.
    const int reps = smoke ? 1 : 5;
    copies.ours = [reps] {
      return vdxbench::Time(reps, [] { benchmark::DoNotOptimize(SolitaireSeed::XXTEA::VDXResDecrypt(sealedTable)); });
    };
    copies.theirs = [reps] {
      return vdxbench::Time(reps, [] { benchmark::DoNotOptimize(VDX::XXTEA::VDXResDecrypt(sealedTable)); });
    };
    copies.target = 1.1;
    copies.rounds = 21;
    copies.smokeRounds = 1;
    cs.push_back(copies);
    return cs;
  });
}
