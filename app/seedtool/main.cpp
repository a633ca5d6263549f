// seedtool: tools for whoever prepares seed tables.
//   seedtool deal [--letters] [--count K] NUMBER   the deal the game makes from a number
//                                      (K deals, NUMBER to NUMBER+K-1, one line each)
//   seedtool check FILE                counts and problems of a seed table
//   seedtool encrypt|decrypt IN [-o OUT]
//   seedtool versions DIR [--set-version V]
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

#include <CLI/CLI.hpp>

#include "app/seedtool/seedtool_commands.h"
#include "app/seedtool/solve_cli.h"
#include "engine/core/log.h"
#include "engine/io/safe_write.h"
#include "seeds/net/versions.h"
#include "seeds/util/log.h"
#include "seeds/util/serialize_tool.h"

namespace {

// Returns false when the file cannot be opened. Binary mode keeps the bytes as stored, with no
// line-ending changes.
bool ReadAll(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  // An empty file sets the fail bit on ss, not on the result: out becomes empty and the function
  // still returns true.
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

std::string TableList() {
  std::string names;
  // The separator goes before each name but the first, so two names a and b give "a, b".
  for (const auto& n : seedtool::TableNames()) names += (names.empty() ? "" : ", ") + n;
  return names;
}

// Returns an exit code, 0 or 2, that callers can pass straight on. An empty path means standard
// output.
int WriteOut(const std::string& path, const std::string& text) {
  if (path.empty()) {
    std::cout << text;
    // Only the standard output gets a closing newline; a file receives the text exactly, which
    // matters for encrypted data.
    if (text.empty() || text.back() != '\n') std::cout << "\n";
    // Output is buffered, so a full disk or closed pipe may show only after the flush; the stream
    // is tested after it for that reason.
    std::cout.flush();
    if (!std::cout) {
      std::cerr << "seedtool: cannot write the standard output\n";
      return 2;
    }
    return 0;
  }
  std::string error;
  if (!engine::SafeWriteFile(path, text, &error)) {
    std::cerr << "seedtool: " << error << "\n";
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The package's own log lines would mix with the tool's output.
  SolitaireSeed::Log::SetLevel(SolitaireSeed::LogLevel::Error);
  engine::Debug::SetStderrEnabled(false);

  CLI::App app{"seedtool: deals from numbers, seed-table checks, the text envelope and version files"};
  // Exactly one command must be given, so a bare call is a parse error and ends with 2.
  app.require_subcommand(1);

  auto* deal = app.add_subcommand("deal", "Print the deal SeedSystem.RandomSeed(NUMBER) makes (0: the current local time)");
  // Kept as text so that the deal branch can tell a number that is too large from one that is
  // malformed.
  std::string numberText;
  bool letters = false;
  deal->add_flag("--letters", letters, "Print the 52-letter form of the seed tables instead of the deal JSON");
  deal->add_option("NUMBER", numberText, "Signed 64-bit seed number")->required();
  long long count = 1;
  deal->add_option("--count", count, "Print the deals of NUMBER to NUMBER+K-1, one line each (default 1)")
      ->type_name("K")
      ->check(CLI::PositiveNumber);

  auto* check = app.add_subcommand("check", "Parse a seed table and report counts per type and difficulty, duplicate keys and malformed deals");
  std::string checkFile;
  check->add_option("FILE", checkFile, "Seed table (plain JSON or the encrypted envelope)")->required()->check(CLI::ExistingFile);

  // Shared by encrypt and decrypt, which works because only one command can be chosen per run.
  std::string cipherIn, cipherOut;
  auto* encrypt = app.add_subcommand("encrypt", "Wrap a table in the encrypted text envelope");
  encrypt->add_option("IN", cipherIn, "Input file")->required()->check(CLI::ExistingFile);
  encrypt->add_option("-o,--output", cipherOut, "Output file (default: standard output)");
  auto* decrypt = app.add_subcommand("decrypt", "Unwrap a table from the encrypted text envelope");
  decrypt->add_option("IN", cipherIn, "Input file")->required()->check(CLI::ExistingFile);
  decrypt->add_option("-o,--output", cipherOut, "Output file (default: standard output)");

  auto* versions = app.add_subcommand("versions", "Write the version file with every seed table's MD5 into DIR");
  // The form of the version is not checked during parsing; BuildVersionFile passes it to
  // ParseVersion.
  std::string dir, version = "1.0";
  versions->add_option("DIR", dir, "Directory of the seed tables")->required()->check(CLI::ExistingDirectory);
  versions->add_option("--set-version", version, "Version of the set: 2 to 4 dotted numbers")->capture_default_str();

  // Gets the app before parsing, so that the commands it adds are known by then; Chosen is asked
  // only afterwards.
  const seedtool::SolveCommands solve(app);

  app.footer("Exit status: 0 done, 1 check found errors in the table, 2 an error (bad usage, input or a failed write).");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // The help exceptions derive from ParseError, so they must be caught before it; otherwise
    // --help would be reported as an error with code 2.
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "seedtool: " << e.what() << "\nRun with --help for more information.\n";
    return 2;
  }

  try {
    if (solve.Chosen()) return solve.Run();
    if (*deal) {
      // Parsed here: a number past the 64-bit range is refused, never clamped.
      long long number = 0;
      const char* first = numberText.data();
      const char* last = first + numberText.size();
      auto [end, ec] = std::from_chars(first, last, number);
      if (ec == std::errc::result_out_of_range) {
        std::cerr << "seedtool: NUMBER " << numberText << " does not fit a signed 64-bit integer (overflow)\n";
        return 2;
      }
      // from_chars stops at the first character it cannot use, so "12x" leaves end short of last.
      // It also takes no leading space or plus sign, so those are refused too.
      if (ec != std::errc() || end != last) {
        std::cerr << "seedtool: NUMBER " << numberText << " is not an integer\n";
        return 2;
      }
      // Written as a subtraction because number + count - 1 could itself overflow. With a count of
      // 3 the highest NUMBER allowed is 9223372036854775805, whose last deal is for
      // 9223372036854775807.
      if (count > 1 && number > std::numeric_limits<long long>::max() - (count - 1)) {
        std::cerr << "seedtool: NUMBER " << numberText << " with --count " << count
                  << " runs past the signed 64-bit range\n";
        return 2;
      }
      // One process for the whole range: the deals come out as they are made.
      std::string batch;
      for (long long i = 0; i < count; ++i) {
        batch += letters ? seedtool::DealLetters(number + i) : seedtool::DealJson(number + i);
        batch += '\n';
        // Writes once 64 KiB have gathered or the last deal is in, which keeps memory small for a
        // large count without one write per deal.
        if (batch.size() >= (1u << 16) || i + 1 == count) {
          std::cout.write(batch.data(), static_cast<std::streamsize>(batch.size()));
          batch.clear();
          // Stops making deals once the output fails; the check after the loop reports it and
          // returns 2.
          if (!std::cout) break;
        }
      }
      std::cout.flush();
      if (!std::cout) {
        std::cerr << "seedtool: cannot write the standard output\n";
        return 2;
      }
      return 0;
    }
    if (*check) {
      std::string text;
      if (!ReadAll(checkFile, text)) {
        std::cerr << "seedtool: cannot read " << checkFile << "\n";
        return 2;
      }
      const auto report = seedtool::CheckTable(text);
      // A report that could not be printed returns 2, ahead of the table's own verdict of 0 or 1.
      if (int rc = WriteOut("", report.Format()); rc != 0) return rc;
      return report.ok() ? 0 : 1;
    }
    if (*encrypt || *decrypt) {
      std::string text;
      if (!ReadAll(cipherIn, text)) {
        std::cerr << "seedtool: cannot read " << cipherIn << "\n";
        return 2;
      }
      // The text is converted before WriteOut is entered, so an exception from the conversion
      // leaves an existing output file untouched.
      return WriteOut(cipherOut, *encrypt ? seedtool::EncryptText(text) : seedtool::DecryptText(text));
    }
    if (*versions) {
      // Built in full before anything is written: if a table cannot be read, the exception leaves
      // the old version file in place.
      const auto manifest = seedtool::BuildVersionFile(dir, version);
      // Finding no tables is only a warning; the version file is still written, with an empty
      // list.
      if (manifest.fileList.empty())
        std::cerr << "seedtool: warning: " << dir << " holds none of the seed tables (" << TableList() << ")\n";
      const std::string path = dir + "/" + SolitaireSeed::kSeedVersionFileName;
      // The text SaveJson returns goes to standard output and the notices to standard error, so a
      // pipe receives the text alone.
      if (int rc = WriteOut("", SolitaireSeed::SerializeTool::SaveJson(manifest, path)); rc != 0) return rc;
      std::cerr << "seedtool: wrote " << path << " (" << manifest.fileList.size() << " tables)\n";
      return 0;
    }
  } catch (const std::exception& e) {
    std::cerr << "seedtool: " << e.what() << "\n";
    return 2;
  }
  return 0;
}
