// Host names in Shift-JIS bytes (a Windows archive unpacked without
// converting its names) and names holding a backslash: what the program
// calls them, how its paths find them, and how they are shown.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/sjis.h"
#include "tests/support/scriptedui.h"

namespace {

// 歩く2 and 表 (whose trail byte is a backslash) as Windows writes them.
const std::string kWalkSjis = "\x95\xe0\x82\xad" "2";
const std::string kWalkUtf8 = "歩く2";
const std::string kTableSjis = "\x95\x5c";
const std::string kTableUtf8 = "表";

TEST(HostNamesTest, TextIsToldUtf8OrShiftJis) {
  struct Case {
    const char* name;
    std::string text;
    bool utf8;
    bool shiftJis;
  };
  const Case cases[] = {
      {"ASCII", "ROBO.FSC", true, true},
      {"UTF-8 Japanese", kWalkUtf8 + ".FRM", true, false},
      {"Shift-JIS Japanese", kWalkSjis + ".FRM", false, true},
      {"Shift-JIS with a backslash trail byte", kTableSjis + ".FSC", false, true},
      {"half-width katakana that look like UTF-8", "\xc3\xa9", true, true},
      {"neither", "\xff\xfe.FSC", false, false},
      {"a lead byte cut off", "A\x95", false, false},
      {"overlong UTF-8, half-width katakana", "\xc0\xaf", false, true},
      {"overlong three bytes, a kanji and a katakana", "\xe0\x80\xaf", false, true},
      {"UTF-8 surrogate", "\xed\xa0\x80", false, false},
      {"past U+10FFFF", "\xf4\x90\x80\x80", false, false},
      {"four-byte UTF-8", "\xf0\x9f\x98\x80", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::isUtf8(c.text), c.utf8) << c.name;
    EXPECT_EQ(platform::isShiftJis(c.text), c.shiftJis) << c.name;
  }
}

TEST(HostNamesTest, ANameThatIsNoUtf8KeepsItsBytesAsTheProgramsName) {
  struct Case {
    const char* name;
    std::string host;
    std::string program;
  };
  const Case cases[] = {
      {"UTF-8", "/l1/" + kWalkUtf8 + ".FRM", "\\l1\\" + kWalkSjis + ".FRM"},
      {"Shift-JIS bytes", "/l1/" + kWalkSjis + ".FRM", "\\l1\\" + kWalkSjis + ".FRM"},
      {"a backslash trail byte", "/l1/" + kTableSjis + ".FSC", "\\l1\\" + kTableSjis + ".FSC"},
      {"folders of both kinds", "/" + kWalkUtf8 + "/" + kTableSjis + "/x", "\\" + kWalkSjis + "\\" + kTableSjis + "\\x"},
      // Shift-JIS bytes holding a run that happens to be UTF-8 (E3 81 82, あ)
      // stay whole: the name is converted as one or not at all.
      {"a UTF-8 run inside", "/l1/\x82\xa0\xe3\x81\x82\xa0", "\\l1\\\x82\xa0\xe3\x81\x82\xa0"},
      {"neither", "/l1/\xff\xfe.FSC", "\\l1\\\xff\xfe.FSC"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::fromHostPath(c.host), c.program) << c.name;
}

class HostNamesFolderTest : public TemporaryFolderTest {
 protected:
  std::string host(const std::string& relative) const { return temp.hostPath() + "/" + relative; }
  void make(const std::string& relative, const std::string& bytes = "x") const {
    std::filesystem::create_directories(std::filesystem::path(host(relative)).parent_path());
    std::ofstream(host(relative), std::ios::binary) << bytes;
  }
};

TEST_F(HostNamesFolderTest, AShiftJisHostNameIsFoundByItsProgramNameAndANewFileIsUtf8) {
  make("motion/" + kWalkSjis + ".FRM");
  make("mecha/" + kTableSjis + ".FSC");
  make(kWalkSjis + "/inner/" + kTableSjis + ".fsc");
  make("both/" + kWalkSjis + ".FRM", "bytes");
  make("both/" + kWalkUtf8 + ".FRM", "utf-8");
  struct Case {
    const char* name;
    std::string program;  // below the temporary folder
    std::string found;    // below it on the host
  };
  const Case cases[] = {
      {"a file", "motion\\" + kWalkSjis + ".FRM", "motion/" + kWalkSjis + ".FRM"},
      {"ignoring case", "MOTION\\" + kWalkSjis + ".frm", "motion/" + kWalkSjis + ".FRM"},
      {"a backslash trail byte", "mecha\\" + kTableSjis + ".FSC", "mecha/" + kTableSjis + ".FSC"},
      {"a folder and its file", kWalkSjis + "\\INNER\\" + kTableSjis + ".FSC", kWalkSjis + "/inner/" + kTableSjis + ".fsc"},
      {"the UTF-8 name first", "both\\" + kWalkSjis + ".FRM", "both/" + kWalkUtf8 + ".FRM"},
      {"a new file", "motion\\" + kWalkSjis + ".L2M", "motion/" + kWalkUtf8 + ".L2M"},
      {"a new file in a found folder", kWalkSjis + "\\new\\" + kTableSjis + ".L2P",
       kWalkSjis + "/new/" + kTableUtf8 + ".L2P"},
  };
  for (const bool withListings : {false, true}) {
    platform::FolderListings listings;
    platform::FolderListings* used = withListings ? &listings : nullptr;
    // Twice with listings: the second lookup answers from what the first read.
    for (int pass = 0; pass < (withListings ? 2 : 1); ++pass) {
      for (const Case& c : cases) {
        const std::string program = temp.path() + c.program;
        EXPECT_EQ(platform::toHostPath(program, used), host(c.found)) << c.name << " listings " << withListings;
        const bool exists = std::filesystem::exists(host(c.found));
        EXPECT_EQ(platform::fileExists(program, used), exists) << c.name << " listings " << withListings;
      }
    }
  }
  // A listing gives the program names that find the files again.
  for (const platform::DirectoryEntry& entry : platform::listDirectory(temp.path() + "motion\\")) {
    EXPECT_EQ(entry.name, kWalkSjis + ".FRM");
    EXPECT_EQ(platform::toHostPath(temp.path() + "motion\\" + entry.name), host("motion/" + kWalkSjis + ".FRM"));
  }
  // A file written through the program name gets the UTF-8 name.
  platform::TextWriter writer(temp.path() + "motion\\" + kWalkSjis + ".L2M");
  writer.write("new\n");
  ASSERT_TRUE(writer.commit());
  EXPECT_EQ(temp.read("motion/" + kWalkUtf8 + ".L2M"), "new\r\n");
}

TEST_F(HostNamesFolderTest, NamesAreShownAsTheirShiftJisReadsWithoutRawBytes) {
  make("motion/" + kWalkSjis + ".FRM");
  struct Case {
    const char* name;
    std::string host;
    std::string shown;
  };
  const Case cases[] = {
      {"ASCII", "/l1/ROBO.FSC", "/l1/ROBO.FSC"},
      {"UTF-8", "/l1/" + kWalkUtf8 + ".FRM", "/l1/" + kWalkUtf8 + ".FRM"},
      {"Shift-JIS bytes", "/" + kWalkSjis + "/" + kTableSjis + ".FSC", "/" + kWalkUtf8 + "/" + kTableUtf8 + ".FSC"},
      // Bytes that read as nothing are left to the caller's own escaping.
      {"neither", "/l1/\xff\xfe.FSC", "/l1/\xff\xfe.FSC"},
      {"a backslash", "/l1/a\\b.FRM", "/l1/a\\b.FRM"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::printableHostPath(c.host), c.shown) << c.name;
  EXPECT_EQ(platform::shownHostPath(temp.path() + "motion\\" + kWalkSjis + ".FRM"),
            temp.hostPath() + "/motion/" + kWalkUtf8 + ".FRM");
}

TEST_F(HostNamesFolderTest, AHostNameWithABackslashIsTold) {
  make("motion/a\\b.FRM");
  make("motion/x\\y\\z.FRM");
  make("motion/" + kWalkSjis + "\\c.FRM");
  make("motion/real/d.FRM");
  struct Case {
    const char* name;
    std::string program;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {"one backslash", "motion\\a\\b.FRM", "motion/a\\b.FRM"},
      {"two backslashes", "motion\\x\\y\\z.FRM", "motion/x\\y\\z.FRM"},
      {"in Shift-JIS bytes", "MOTION\\" + kWalkSjis + "\\c.FRM", "motion/" + kWalkSjis + "\\c.FRM"},
      {"a real folder's missing file", "motion\\real\\e.FRM", std::nullopt},
      {"nothing there", "motion\\q\\r.FRM", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> found = platform::hostFileWithBackslash(temp.path() + c.program);
    EXPECT_EQ(found, c.found ? std::optional<std::string>(host(*c.found)) : std::nullopt) << c.name;
  }
  // The program's own path reads it as a folder, which does not exist.
  EXPECT_FALSE(platform::fileExists(temp.path() + "motion\\a\\b.FRM"));
}

}  // namespace
