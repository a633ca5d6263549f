// The example skeleton of docs/animation.md (the fenced block marked
// "skeleton-example"), so the documented format is the one tested.
#pragma once
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/anim/skeleton/skeleton_data.h"

namespace skeltest {

// A fenced JSON block of docs/animation.md by its marker; empty when missing.
inline std::string DocBlock(const std::string& marker) {
  std::ifstream in(std::string(VDX_SOURCE_DIR) + "/docs/animation.md");
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string doc = ss.str();
  const std::string open = "```json " + marker + "\n";
  auto start = doc.find(open);
  if (start == std::string::npos) return {};
  start += open.size();
  auto end = doc.find("\n```", start);
  return doc.substr(start, end - start);
}

inline std::shared_ptr<engine::anim::SkeletonData> ExampleSkeleton() {
  std::string error;
  auto data = engine::anim::SkeletonData::Parse(DocBlock("skeleton-example"), "hero", error);
  if (!data) throw std::runtime_error(error.empty() ? "no example in docs/animation.md" : error);
  return data;
}

}  // namespace skeltest
