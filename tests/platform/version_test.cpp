// Version look-up: only the running program's own file has a version block,
// and values are found by the version functions' keys, ignoring case.
#include "platform/version.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "tests/support/platformstate.h"

namespace {

// The table is registered by address, so a test can change resources after SetUp and the next
// look-up sees the change. It also means that the registration must not outlast the fixture, which
// TearDown takes care of.
class VersionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetPlatformState();
    platform::setProgramPath("\\opt\\kiro\\l2\\ladder");
    resources.hasVersion = true;
    resources.version.translations = {{0x0409, 0x04E4}, {0x0411, 0x03A4}};
    // The two table names differ in the case of their hex digits, so that look-ups must ignore
    // case on the stored side as well as in the key.
    resources.version.stringTables = {{"040904E4", {{"ProductName", "ladder"}, {"SpecialBuild", ""}}},
                                      {"041103a4", {{"ProductName", "other"}}}};
    platform::setProgramResources(&resources);
  }
  void TearDown() override { resetPlatformState(); }

  platform::ResourceTable resources;

 private:
};

TEST_F(VersionTest, OnlyTheRunningProgramsFileHasAVersionResource) {
  EXPECT_TRUE(platform::readFileVersionInfo("\\opt\\kiro\\l2\\ladder").has_value());
  // Paths are compared without regard to case but in full: the name that lacks its last letter is
  // refused below.
  EXPECT_TRUE(platform::readFileVersionInfo("\\OPT\\KIRO\\L2\\LADDER").has_value());
  EXPECT_FALSE(platform::readFileVersionInfo("\\opt\\kiro\\l2\\other").has_value());
  EXPECT_FALSE(platform::readFileVersionInfo("\\opt\\kiro\\l2\\ladde").has_value());
  EXPECT_FALSE(platform::readFileVersionInfo("").has_value());

  resources.hasVersion = false;
  EXPECT_FALSE(platform::readFileVersionInfo("\\opt\\kiro\\l2\\ladder").has_value());
  // Set back to true so that the missing table is the only reason left for the next look-up to
  // fail.
  resources.hasVersion = true;
  platform::setProgramResources(nullptr);
  EXPECT_FALSE(platform::readFileVersionInfo("\\opt\\kiro\\l2\\ladder").has_value());
}

TEST_F(VersionTest, TranslationTableIsLanguageThenCodePageLittleEndian) {
  std::optional<platform::VersionData> data = platform::readFileVersionInfo(platform::programPath());
  ASSERT_TRUE(data.has_value());
  std::optional<std::string> table = platform::queryVersionValue(*data, "\\VarFileInfo\\Translation");
  ASSERT_TRUE(table.has_value());
  // Each 16-bit number has its low byte first: 0x0409 gives 09 04 and 0x04E4 gives E4 04, so the
  // two pairs make 8 bytes.
  EXPECT_EQ(*table, std::string("\x09\x04\xE4\x04\x11\x04\xA4\x03", 8));
  EXPECT_EQ(platform::queryVersionValue(*data, "\\varfileinfo\\translation"), table);

  // With no translations the key is reported as absent, not as an empty value. The version data is
  // read again to take in the change.
  resources.version.translations.clear();
  data = platform::readFileVersionInfo(platform::programPath());
  EXPECT_FALSE(platform::queryVersionValue(*data, "\\VarFileInfo\\Translation").has_value());
}

TEST_F(VersionTest, StringValuesAreFoundByTableAndNameIgnoringCase) {
  std::optional<platform::VersionData> data = platform::readFileVersionInfo(platform::programPath());
  ASSERT_TRUE(data.has_value());
  struct Case {
    const char* key;
    // Optional, so that a value that is present but empty can be told from one that is not there.
    std::optional<std::string> value;
  };
  // A key needs its leading backslash, a known table and a value name. Leaving out any of these
  // finds nothing, and a table for another code page is not used instead.
  const Case cases[] = {
      {"\\StringFileInfo\\040904e4\\ProductName", "ladder"},
      {"\\stringfileinfo\\040904E4\\PRODUCTNAME", "ladder"},
      {"\\StringFileInfo\\041103A4\\ProductName", "other"},
      {"\\StringFileInfo\\040904e4\\SpecialBuild", ""},  // present, empty
      {"\\StringFileInfo\\040904e4\\ProductVersion", std::nullopt},
      {"\\StringFileInfo\\04090000\\ProductName", std::nullopt},
      {"StringFileInfo\\040904e4\\ProductName", std::nullopt},
      {"\\StringFileInfo\\040904e4", std::nullopt},
      {"\\", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::queryVersionValue(*data, c.key), c.value) << c.key;
}

}  // namespace
