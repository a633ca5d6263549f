// The work behind seedtool's sub-commands, kept apart from the command line so
// that it can be tested directly.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "seeds/net/version_manifest.h"

namespace seedtool {

// What SeedSystem.RandomSeed(number) returns (the deal JSON).
std::string DealJson(std::int64_t number);
// The same deal in the 52-letter form of the seed tables.
std::string DealLetters(std::int64_t number);

struct CheckReport {
  std::size_t itemCount = 0;
  // seed type -> difficulty -> items
  std::map<int, std::map<int, int>> counts;
  std::vector<std::string> errors;    // the game would refuse or misdeal these
  std::vector<std::string> warnings;  // the game copes (keeps the first, ...)
  bool ok() const { return errors.empty(); }
  std::string Format() const;
};

// Checks a seed table text (plain JSON or the encrypted envelope). A text that
// does not parse gives one error and no counts.
CheckReport CheckTable(const std::string& text);
// Empty when the deal is 52 distinct letters of the alphabet, else why not.
std::string DealProblem(const std::string& drawSort);

std::string EncryptText(const std::string& text);
std::string DecryptText(const std::string& text);

// The seed-table names the version file lists when present in a directory.
const std::vector<std::string>& TableNames();
// Builds the version file for the seed tables present in `dir`, in loading
// order, with their MD5s; the set's md5 is the MD5 of the entries' "name:md5"
// lines. Throws FormatError for a version that is not 2 to 4 dotted numbers.
SolitaireSeed::VersionManifest BuildVersionFile(const std::string& dir, const std::string& version);

}  // namespace seedtool
