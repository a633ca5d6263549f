// File steps shared by the download manager and the start-up check: digests of
// files on disk, copies that go through the safe writer, and names checked
// before they are joined to a package directory.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace VDX {
class ProjectManifest;
}

namespace VDX::hotupdate {

// `<root>/<name>` when `name` stays inside `root` (not empty, not absolute, no
// "..", no drive or backslash form, no empty segment); empty otherwise.
std::filesystem::path PathInside(const std::filesystem::path& root, const std::string& name);

// MD5 of a file as 32 lower-case hex digits; empty when it cannot be read.
std::string FileMd5(const std::filesystem::path& path);

// Copies `from` to `to` through the safe writer (durable: file and directory
// synced), creating missing parent directories. False with *error on failure;
// the target is then left as it was.
// With `md5`, the digest of the bytes copied (read once for both).
bool CopyFileSafely(const std::filesystem::path& from, const std::filesystem::path& to, bool durable,
                    std::string* error = nullptr, std::string* md5 = nullptr);

// The digest check of a package: whether every file of `manifest`'s flat list
// is a regular file under `root` with its MD5 (false for an empty list or a
// name that leaves `root`). Files are digested a few at a time; a file listed
// in `known` (name to the MD5 of the bytes just written there) is not read
// again. Logs nothing but a read failure, as the resource layer's check does.
bool PackageFilesMatch(const VDX::ProjectManifest* manifest, const std::filesystem::path& root,
                       const std::map<std::string, std::string>* known = nullptr);

// Whether two files hold the same bytes (false when either cannot be read).
bool SameBytes(const std::filesystem::path& a, const std::filesystem::path& b);

// Makes the first of each pair (files already written under `root`) durable:
// one flush of root's file system where the system has it, else each file.
bool SyncFiles(const std::filesystem::path& root,
               const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& files,
               std::string* error);

// Removes the directory `dir` off the caller's path: it is renamed aside at
// once (gone for every check from here on) and deleted by a thread of its
// own, which the process waits for at exit. A removal a killed app left
// unfinished is finished first. Falls back to removing it in place.
void RemoveTreeAside(const std::filesystem::path& dir);
// Starts the removal of what a killed app left aside for `dir`, if anything.
void RemoveLeftoverAside(const std::filesystem::path& dir);

// fsync of a directory entry list (after files were renamed into or out of it).
bool SyncDirectory(const std::filesystem::path& dir);

}  // namespace VDX::hotupdate
