/*
 * Reads, writes and queries the list of packaged files. Parse streams the JSON through a handler
 * whose stack of open containers decides where each value lands, while ToJson builds an ordered
 * tree and prints it. The flat DataList and the lists inside the groups hold separate copies of
 * the records. AddData writes to both, RemoveFileData edits only the groups, and ReSetDataList
 * rebuilds the flat list from the groups.
 */
#include "resources/project_manifest.h"

#include <charconv>
#include <cstdlib>
#include <map>

#include <nlohmann/json.hpp>

#include "resources/res_log.h"

namespace VDX {

namespace {

// The size is compared as an exact float, with no tolerance, so one differing field makes two
// records different.
bool Same(const FileData& a, const FileData& b) { return a.Name == b.Name && a.Md5 == b.Md5 && a.Size == b.Size; }

// The ordered JSON type keeps insertion order, so the keys come out as Name, Md5, Size; the plain
// type would sort them alphabetically.
nlohmann::ordered_json FilesTo(const std::vector<FileData>& files) {
  auto arr = nlohmann::ordered_json::array();
  for (const auto& f : files) {
    nlohmann::ordered_json o;
    o["Name"] = f.Name;
    o["Md5"] = f.Md5;
    // The double nearest the float's shortest text prints as that text.
    o["Size"] = std::strtod(FloatText(f.Size).c_str(), nullptr);
    arr.push_back(std::move(o));
  }
  return arr;
}

}  // namespace

std::string FloatText(float value) {
  char buf[32];
  // to_chars writes no terminating zero, so the string is built from the range it filled.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

bool GroupData::HasSame(const FileData& data) const {
  for (const auto& f : DataList)
    if (Same(f, data)) return true;
  return false;
}

namespace {

// Reads a manifest straight into its records, without building a JSON tree
// first (an installed package's manifest of thousands of files is read at
// every download). It keeps what reading the tree did: a repeated key counts
// once with its last value, a field of the wrong type reads as unset, entries
// that are not objects are skipped, anything else is ignored.
class ManifestReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit ManifestReader(ProjectManifest& m) : m_(m) {}
  bool rootIsObject() const { return rootIsObject_; }

  // A null or boolean still passes through Scalar: it clears the field its key names and stores
  // nothing. "Name": "a" followed by "Name": null therefore ends empty.
  bool null() override { return Scalar(Kind::Other, nullptr, 0); }
  bool boolean(bool) override { return Scalar(Kind::Other, nullptr, 0); }
  // Integers above 2^24 round to the nearest float on the way in: 16777217 is kept as 16777216.
  bool number_integer(number_integer_t v) override { return Scalar(Kind::Number, nullptr, static_cast<float>(v)); }
  bool number_unsigned(number_unsigned_t v) override { return Scalar(Kind::Number, nullptr, static_cast<float>(v)); }
  bool number_float(number_float_t v, const string_t&) override {
    return Scalar(Kind::Number, nullptr, static_cast<float>(v));
  }
  bool string(string_t& v) override { return Scalar(Kind::String, &v, 0); }
  bool binary(binary_t&) override { return Scalar(Kind::Other, nullptr, 0); }
  bool start_object(std::size_t) override { return Open(true); }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_array() override { return Close(); }
  bool key(string_t& k) override {
    Frame& f = stack_.back();
    // The key is reset first, so the value of an unknown key cannot land in the field named by the
    // key before it. The stack is not empty here, as the parser reports keys only inside an object
    // it has opened.
    f.key = Key::None;
    if (f.ctx == Ctx::Root) {
      if (k == "DataList") f.key = Key::DataList;
      if (k == "GroupList") f.key = Key::GroupList;
    } else if (f.ctx == Ctx::Group) {
      if (k == "Name") f.key = Key::Name;
      if (k == "DataList") f.key = Key::DataList;
    } else if (f.ctx == Ctx::File) {
      if (k == "Name") f.key = Key::Name;
      if (k == "Md5") f.key = Key::Md5;
      if (k == "Size") f.key = Key::Size;
    }
    return true;
  }
  // Returning false makes sax_parse fail, which Parse turns into null.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // Says what an open container means to the manifest. Everything inside a Skip container is Skip
  // as well, so an unknown subtree is walked to its end without storing anything, even if it
  // contains keys such as "Name".
  enum class Ctx { Skip, Root, Files, Groups, Group, File };
  enum class Key { None, DataList, GroupList, Name, Md5, Size };
  enum class Kind { Other, Number, String };
  // One frame stands for each container still open. The key is the latest one read in that object
  // and tells Place what the next value belongs to.
  struct Frame {
    Ctx ctx;
    Key key = Key::None;
    std::vector<FileData>* files = nullptr;  // Files: where the entries go
  };

  // A value of any kind in the current frame: clears a field it replaces.
  // Returns the frame a container value opens.
  Ctx Place(bool container, bool object) {
    if (stack_.empty()) {
      rootIsObject_ = container && object;
      return rootIsObject_ ? Ctx::Root : Ctx::Skip;
    }
    Frame& f = stack_.back();
    switch (f.ctx) {
      case Ctx::Root:
        if (f.key == Key::DataList) {
          // Clearing happens before the value's kind is looked at, which makes the last occurrence
          // win: DataList [a, b] followed by DataList [c] leaves only c, and followed by a number
          // leaves nothing.
          m_.DataList.clear();
          if (container && !object) {
            target_ = &m_.DataList;
            return Ctx::Files;
          }
        } else if (f.key == Key::GroupList) {
          m_.GroupList.clear();
          if (container && !object) return Ctx::Groups;
        }
        return Ctx::Skip;
      case Ctx::Group:
        if (f.key == Key::Name) group_.Name.clear();
        if (f.key == Key::DataList) {
          group_.DataList.clear();
          if (container && !object) {
            target_ = &group_.DataList;
            return Ctx::Files;
          }
        }
        return Ctx::Skip;
      case Ctx::File:
        if (f.key == Key::Name) file_.Name.clear();
        if (f.key == Key::Md5) file_.Md5.clear();
        if (f.key == Key::Size) file_.Size = 0.0f;
        return Ctx::Skip;
      case Ctx::Files:
        if (container && object) {
          // The scratch record starts fresh for each entry; otherwise an entry without "Md5" would
          // take over leftovers of the one before.
          file_ = FileData{};
          return Ctx::File;
        }
        return Ctx::Skip;
      case Ctx::Groups:
        if (container && object) {
          group_ = GroupData{};
          return Ctx::Group;
        }
        return Ctx::Skip;
      case Ctx::Skip: return Ctx::Skip;
    }
    return Ctx::Skip;
  }

  bool Scalar(Kind kind, string_t* text, float number) {
    if (stack_.empty()) {
      rootIsObject_ = false;
      return true;
    }
    // Place is called only for its clearing and its result is dropped. It must run before the
    // assignments below, or it would wipe the value just stored.
    Place(false, false);
    const Frame& f = stack_.back();
    if (f.ctx == Ctx::File) {
      if (kind == Kind::String && f.key == Key::Name) file_.Name = std::move(*text);
      if (kind == Kind::String && f.key == Key::Md5) file_.Md5 = std::move(*text);
      if (kind == Kind::Number && f.key == Key::Size) file_.Size = number;
    } else if (f.ctx == Ctx::Group && kind == Kind::String && f.key == Key::Name) {
      group_.Name = std::move(*text);
    }
    return true;
  }

  bool Open(bool object) {
    // Place reads the parent from the top of the stack, so it has to run before the new frame is
    // pushed.
    Frame next{Place(true, object)};
    // The target is a member of the manifest or of group_, whose address stays the same while
    // reading, so the pointer holds even as entries are added and after group_ has been moved
    // from.
    if (next.ctx == Ctx::Files) next.files = target_;
    stack_.push_back(next);
    return true;
  }

  bool Close() {
    // The frame is copied because the pop destroys the original. For a group with one file the
    // stack grows Root, Groups, Group, Files, File; closing File appends to the group's list, and
    // closing Group appends the finished group to the manifest.
    const Frame f = stack_.back();
    stack_.pop_back();
    if (stack_.empty()) return true;
    Frame& parent = stack_.back();
    if (f.ctx == Ctx::File && parent.files) parent.files->push_back(std::move(file_));
    if (f.ctx == Ctx::Group) m_.GroupList.push_back(std::move(group_));
    // A group's file list ends: later files belong to the next group.
    if (f.ctx == Ctx::Files && parent.ctx == Ctx::Group) target_ = nullptr;
    return true;
  }

  ProjectManifest& m_;
  std::vector<Frame> stack_;
  std::vector<FileData>* target_ = nullptr;
  // One scratch file and one scratch group are enough, since neither can contain another of its
  // own kind: nested objects open as Skip.
  FileData file_;
  GroupData group_;
  bool rootIsObject_ = false;
};

}  // namespace

std::shared_ptr<ProjectManifest> ProjectManifest::Parse(const std::string& text) {
  auto m = std::make_shared<ProjectManifest>();
  ManifestReader reader(*m);
  // The manifest is filled while parsing, so a text that breaks off halfway leaves a partial one;
  // it is dropped here and the caller gets null.
  if (!nlohmann::json::sax_parse(text, &reader) || !reader.rootIsObject()) return nullptr;
  return m;
}

std::string ProjectManifest::ToJson(bool pretty) const {
  nlohmann::ordered_json j;
  j["DataList"] = FilesTo(DataList);
  auto groups = nlohmann::ordered_json::array();
  for (const auto& g : GroupList) {
    nlohmann::ordered_json o;
    o["Name"] = g.Name;
    o["DataList"] = FilesTo(g.DataList);
    groups.push_back(std::move(o));
  }
  j["GroupList"] = std::move(groups);
  return pretty ? j.dump(2) : j.dump();
}

void ProjectManifest::ReSetDataList() {
  // Without groups there is nothing to rebuild from, so the flat list is left as it was instead of
  // being emptied.
  if (GroupList.empty()) {
    reslog::I("mirk11 GroupList.Count = 0");
    return;
  }
  DataList.clear();
  std::map<std::string, const std::vector<FileData>*> byName;
  // These pointers lead into GroupList, so a GroupSelection callback must not add or remove groups
  // while this runs. A repeated name keeps the list of its last group.
  for (const auto& g : GroupList) byName[g.Name] = &g.DataList;
  std::vector<std::string> selection;
  if (GroupSelection) {
    selection = GroupSelection();
  } else {
    for (const auto& g : GroupList) selection.push_back(g.Name);
  }
  std::map<std::string, bool> taken;
  for (const auto& name : selection) {
    auto it = byName.find(name);
    // A selected name that the manifest lacks is skipped without a message.
    if (it == byName.end()) continue;
    // Without a selection of our own, a repeated group name is listed once.
    if (!GroupSelection && taken[name]) continue;
    taken[name] = true;
    DataList.insert(DataList.end(), it->second->begin(), it->second->end());
  }
}

bool ProjectManifest::HasSame(const FileData& data) const {
  // A non-empty flat list decides alone. After a rebuild with a selection, a file found only in an
  // unselected group therefore counts as absent; the groups are searched only when the flat list
  // is empty.
  if (!DataList.empty()) {
    for (const auto& f : DataList)
      if (Same(f, data)) return true;
    return false;
  }
  for (const auto& g : GroupList)
    if (g.HasSame(data)) return true;
  return false;
}

GroupData* ProjectManifest::RemoveFileData(const std::string& fileName) {
  for (auto& g : GroupList) {
    for (auto it = g.DataList.begin(); it != g.DataList.end(); ++it) {
      if (it->Name == fileName) {
        g.DataList.erase(it);
        // Returning at once matters, because the erase has invalidated the iterators of this loop.
        // Only the first match goes, and the flat list keeps its copy.
        return &g;
      }
    }
  }
  return nullptr;
}

GroupData* ProjectManifest::GetGroupByName(const std::string& name) {
  for (auto& g : GroupList)
    if (g.Name == name) return &g;
  return nullptr;
}

void ProjectManifest::AddData(const std::string& groupName, const FileData& data) {
  GroupData* g = GetGroupByName(groupName);
  if (!g) {
    // Growing GroupList may move the groups, so pointers obtained earlier from GetGroupByName or
    // RemoveFileData must not be used after this. The new group's address is taken only after the
    // push.
    GroupList.push_back(GroupData{groupName, {}});
    g = &GroupList.back();
  }
  g->DataList.push_back(data);
  DataList.push_back(data);
}

void ProjectManifest::PrintInfo() const {
  auto line = [](const FileData& f) {
    return "name " + f.Name + "  md5  " + f.Md5 + " size  " + FloatText(f.Size);
  };
  reslog::I("__________________总长度" + std::to_string(DataList.size()) + "______________");
  for (const auto& f : DataList) reslog::I(line(f));
  reslog::I("----------分包数量:" + std::to_string(GroupList.size()) + "----------");
  for (const auto& g : GroupList) {
    reslog::I("分包: " + g.Name + "的资源数量: " + std::to_string(g.DataList.size()));
    for (const auto& f : g.DataList) reslog::I(line(f));
  }
}

}  // namespace VDX
