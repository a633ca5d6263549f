// The manifest of a resource package ("project.manifest"): every file with its
// MD5 digest and size, grouped into download groups. Stored as JSON with the
// keys DataList (Name, Md5, Size) and GroupList (Name, DataList).
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VDX {

struct FileData {
  std::string Name;
  std::string Md5;
  float Size = 0.0f;
};

struct GroupData {
  std::string Name;
  std::vector<FileData> DataList;
  bool HasSame(const FileData& data) const;
};

class ProjectManifest {
 public:
  std::vector<FileData> DataList;
  std::vector<GroupData> GroupList;

  // The groups the current player needs, in order; the hot-update layer installs
  // its selection here. Unset: every group of the manifest, in manifest order.
  static inline std::function<std::vector<std::string>()> GroupSelection;

  // Parses the stored JSON; null when the text is not a JSON object.
  static std::shared_ptr<ProjectManifest> Parse(const std::string& text);
  std::string ToJson(bool pretty = false) const;

  void ReSetDataList();
  bool HasSame(const FileData& data) const;
  GroupData* RemoveFileData(const std::string& fileName);
  GroupData* GetGroupByName(const std::string& name);
  void AddData(const std::string& groupName, const FileData& data);
  void PrintInfo() const;
};
using ProjectManifestPtr = std::shared_ptr<ProjectManifest>;

// A size as text: the shortest decimal that reads back as the same float
// ("0.1", "2048"), never the widened double ("0.10000000149011612").
std::string FloatText(float value);

}  // namespace VDX
