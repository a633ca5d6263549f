// The extension kit's path, file and text helpers, and ObjectTools over the
// component registry's fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "foundation/io_extension.h"
#include "foundation/object_tools.h"
#include "foundation/string_extention.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using VDX::IOExtension;
using VDX::StringExtention;

TEST(IOExtension, PathsAcceptBothSeparators) {
  // Expected values are for the path after trimming outer spaces and turning backslashes into
  // slashes. Only the last dot starts the extension, so c.tar.gz splits into c.tar and .gz, and a
  // leading dot starts none, so .hidden is all stem.
  struct Case {
    const char* path;
    const char* dir;
    const char* file;
    const char* stem;
    const char* ext;
  } cases[] = {
      {"a/b/c.txt", "a/b", "c.txt", "c", ".txt"},
      {"a\\b\\c.txt", "a/b", "c.txt", "c", ".txt"},
      {"  a\\b/c.tar.gz ", "a/b", "c.tar.gz", "c.tar", ".gz"},
      {"c", "", "c", "c", ""},
      {"a/.hidden", "a", ".hidden", ".hidden", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IOExtension::GetDirectoryName(c.path), c.dir);
    EXPECT_EQ(IOExtension::GetFileName(c.path), c.file);
    EXPECT_EQ(IOExtension::GetFileNameWithoutExtention(c.path), c.stem);
    EXPECT_EQ(IOExtension::GetFileExtendName(c.path), c.ext);
  }
  EXPECT_EQ(IOExtension::MakePathStandard(" C:\\game\\data "), "C:/game/data");
  // Exactly one slash is left at the joint, though both sides bring a separator.
  EXPECT_EQ(IOExtension::CombinePath("a\\b\\", "\\c"), "a/b/c");
  EXPECT_EQ(IOExtension::Combine({"a", "b/", "c.txt"}), "a/b/c.txt");
  EXPECT_EQ(IOExtension::GetFilePathWithoutExtention("a\\b\\c.txt"), "a/b/c");
  // The trailing slash is dropped first; otherwise the answer would be a/b/c.
  EXPECT_EQ(IOExtension::GetPathParentFolder("a/b/c/"), "a/b");
  EXPECT_EQ(IOExtension::GetLastDirName("a\\b\\c\\"), "c");
}

TEST(IOExtension, FilesAndDirectories) {
  vdxtest::TempDir tmp{"io-ext"};
  const std::string root = tmp.path().string();
  const std::string file = root + "\\deep\\er\\note.txt";  // directories made on the way
  ASSERT_TRUE(IOExtension::SaveText("hello", file));
  EXPECT_EQ(IOExtension::ReadText(file).value_or(""), "hello");
  ASSERT_TRUE(IOExtension::SaveText("second", file));
  // Saving again replaces the content; appending would read back as hellosecond.
  EXPECT_EQ(IOExtension::ReadText(file).value_or(""), "second");
  EXPECT_FALSE(IOExtension::ReadText(root + "/missing.txt").has_value());
  IOExtension::SaveText("x", root + "/deep/a.lua");
  IOExtension::SaveText("y", root + "/deep/b.txt");
  EXPECT_EQ(IOExtension::GetDirSubFilePathList(root + "/deep", false, ".lua"),
            std::vector<std::string>{IOExtension::MakePathStandard(root + "/deep/a.lua")});
  // With true the search also goes down, finding deep/b.txt and deep/er/note.txt; with false it
  // stayed in the top folder.
  EXPECT_EQ(IOExtension::GetDirSubFilePathList(root + "\\deep", true, ".txt").size(), 2u);
  EXPECT_EQ(IOExtension::GetDirSubDirNameList(root + "/deep"), std::vector<std::string>{"er"});
  // True means a file was actually removed, so repeating the call gives false.
  EXPECT_TRUE(IOExtension::DeleteFileIfExists(root + "\\deep\\b.txt"));
  EXPECT_FALSE(IOExtension::DeleteFileIfExists(root + "/deep/b.txt"));
  // Removes a.lua and the nested er but keeps deep itself, which DeleteDirIfExists then takes
  // away.
  IOExtension::EmptyDirIfExists(root + "/deep");
  EXPECT_TRUE(fs::is_directory(root + "/deep"));
  EXPECT_TRUE(fs::is_empty(root + "/deep"));
  IOExtension::DeleteDirIfExists(root + "/deep");
  EXPECT_FALSE(fs::exists(root + "/deep"));
  // A file where the directory should be: the save fails and says so.
  IOExtension::SaveText("f", root + "/blocker");
  // blocker is a regular file, so no directory can be made there; the failure is a false return,
  // not an exception.
  EXPECT_FALSE(IOExtension::SaveText("z", root + "/blocker/inside.txt"));
}

TEST(StringExtention, TextHelpers) {
  EXPECT_TRUE(StringExtention::IsTrimNotNullAndEmpty(" a "));
  EXPECT_FALSE(StringExtention::IsTrimNotNullAndEmpty(" \t "));
  EXPECT_EQ(StringExtention::Split("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(StringExtention::UppercaseFirst("hello"), "Hello");
  EXPECT_EQ(StringExtention::LowercaseFirst("Hello"), "hello");
  // The pair \r\n must collapse to one \n; replacing each \r on its own would leave a blank line
  // after a.
  EXPECT_EQ(StringExtention::ToUnixLineEndings("a\r\nb\rc\n"), "a\nb\nc\n");
  // Entries are trimmed and blank ones dropped, so two of the four remain.
  EXPECT_EQ(StringExtention::ToCSV({" a ", "", "  ", "b"}), "a, b");
  EXPECT_EQ(StringExtention::ArrayFromCSV(" a, b ,c"), (std::vector<std::string>{"a", "b", "c"}));
  // A run of capitals stays together up to the one that starts the next word: HTTPName gives HTTP
  // and Name.
  EXPECT_EQ(StringExtention::ToSpacedCamelCase("MyHTTPName"), "My HTTP Name");
  EXPECT_EQ(StringExtention::ToSpacedCamelCase("helloWorld"), "hello World");
  EXPECT_EQ(StringExtention::LastWord("the last word"), "word");
  // Outer spaces are allowed, but the rest must be a number as a whole: 42x gives the fallback,
  // not 42.
  EXPECT_EQ(StringExtention::ToInt(" 42 ", -1), 42);
  EXPECT_EQ(StringExtention::ToInt("42x", -1), -1);
  EXPECT_EQ(StringExtention::ToInt("", 7), 7);
  EXPECT_FLOAT_EQ(StringExtention::ToFloat("2.5", 0), 2.5f);
  EXPECT_FLOAT_EQ(StringExtention::ToFloat("two", 1), 1);
  // Being outside ASCII is not enough, as the accented letter in the next check shows.
  EXPECT_TRUE(StringExtention::HasChinese("deal \xe7\x89\x8c"));  // U+724C
  EXPECT_FALSE(StringExtention::HasChinese("caf\xc3\xa9"));
  EXPECT_TRUE(StringExtention::HasSpace("a b"));
  EXPECT_EQ(StringExtention::RemoveString("a-b_c-d", {"-", "_"}), "abcd");
}

class Spinner : public engine::Component {
 public:
  float speed = 1;
  std::string label = "x";
};

TEST(ObjectTools, FieldsOfTheComponentRegistry) {
  // ObjectTools looks fields up by these registered names, so a member left out here could not be
  // reached by name.
  engine::ComponentRegistry::Register<Spinner>("ExtKitSpinner")
      .Field("speed", &Spinner::speed)
      .Field("label", &Spinner::label);
  engine::PlayerOptions o;
  o.gameDir = ::testing::TempDir();
  engine::Player player(o);
  auto* s = engine::GameObject::Create("S")->AddComponent<Spinner>();
  EXPECT_EQ(VDX::ObjectTools::GetObjectFieldValue(*s, "speed"), nlohmann::json(1.0));
  VDX::ObjectTools::SetObjectFieldValue(*s, "speed", 2.5);
  VDX::ObjectTools::SetObjectFieldValue(*s, "label", "spun");
  EXPECT_FLOAT_EQ(s->speed, 2.5f);
  EXPECT_EQ(s->label, "spun");
  EXPECT_TRUE(VDX::ObjectTools::GetObjectFieldValue(*s, "missing").is_null());
  VDX::ObjectTools::SetObjectFieldValue(*s, "missing", 1);  // nothing happens
  // An unknown name is ignored, but a known field given the wrong JSON type throws, since text
  // does not convert to float.
  EXPECT_THROW(VDX::ObjectTools::SetObjectFieldValue(*s, "speed", "fast"), nlohmann::json::exception);
}

}  // namespace
