#include "resources/project_manifest.h"

#include <charconv>
#include <cstdlib>
#include <map>

#include <nlohmann/json.hpp>

#include "resources/res_log.h"

namespace VDX {

namespace {

bool Same(const FileData& a, const FileData& b) { return a.Name == b.Name && a.Md5 == b.Md5 && a.Size == b.Size; }

std::vector<FileData> FilesFrom(const nlohmann::json& arr) {
  std::vector<FileData> out;
  if (!arr.is_array()) return out;
  for (const auto& f : arr) {
    if (!f.is_object()) continue;
    FileData d;
    if (auto it = f.find("Name"); it != f.end() && it->is_string()) d.Name = it->get<std::string>();
    if (auto it = f.find("Md5"); it != f.end() && it->is_string()) d.Md5 = it->get<std::string>();
    if (auto it = f.find("Size"); it != f.end() && it->is_number()) d.Size = it->get<float>();
    out.push_back(std::move(d));
  }
  return out;
}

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
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

bool GroupData::HasSame(const FileData& data) const {
  for (const auto& f : DataList)
    if (Same(f, data)) return true;
  return false;
}

std::shared_ptr<ProjectManifest> ProjectManifest::Parse(const std::string& text) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return nullptr;
  auto m = std::make_shared<ProjectManifest>();
  if (auto it = j.find("DataList"); it != j.end()) m->DataList = FilesFrom(*it);
  if (auto it = j.find("GroupList"); it != j.end() && it->is_array()) {
    for (const auto& g : *it) {
      if (!g.is_object()) continue;
      GroupData gd;
      if (auto n = g.find("Name"); n != g.end() && n->is_string()) gd.Name = n->get<std::string>();
      if (auto d = g.find("DataList"); d != g.end()) gd.DataList = FilesFrom(*d);
      m->GroupList.push_back(std::move(gd));
    }
  }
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
  if (GroupList.empty()) {
    reslog::I("mirk11 GroupList.Count = 0");
    return;
  }
  DataList.clear();
  std::map<std::string, const std::vector<FileData>*> byName;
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
    if (it == byName.end()) continue;
    // Without a selection of our own, a repeated group name is listed once.
    if (!GroupSelection && taken[name]) continue;
    taken[name] = true;
    DataList.insert(DataList.end(), it->second->begin(), it->second->end());
  }
}

bool ProjectManifest::HasSame(const FileData& data) const {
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
