// The "Info:" view-settings block: its grammar, the presence bits, the exact
// lines written, and a read-write round trip.
#include "motionfile/screeninfo.h"
#include "tests/support/scriptedui.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class ScreenInfoTest : public TemporaryFolderTest {
 protected:
  std::string file(const std::string& bytes) {
    std::string name = "f" + std::to_string(files_++) + ".txt";
    std::ofstream(temp.hostPath() + "/" + name, std::ios::binary) << bytes;
    return temp.path() + name;
  }

  std::string slurp(const std::string& name) {
    std::ifstream in(temp.hostPath() + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Reads the first token of the text and offers it to readBlock; returns the
  // result and leaves the buffer's contents in `token`.
  bool read(const std::string& text, ScreenInfo& info, std::string& token) {
    TokenReader reader(file(text));
    EXPECT_TRUE(reader.isOpen());
    char buffer[128];
    reader.nextToken(buffer, sizeof buffer);
    bool result = info.readBlock(reader, buffer, sizeof buffer);
    token = buffer;
    return result;
  }

  std::string written(const ScreenInfo& info) {
    std::string name = "out" + std::to_string(files_++) + ".txt";
    platform::TextWriter writer(temp.path() + name);
    EXPECT_TRUE(writer.isOpen());
    EXPECT_EQ(info.writeBlock(writer), 1);
    EXPECT_TRUE(writer.commit());
    return slurp(name);
  }

  int files_ = 0;
};

// Every setting as "name=value", the present ones only, and "unset" for a
// field that holds a value without its presence bit.
std::string describe(const ScreenInfo& info) {
  std::string text;
  char part[128];
  auto add = [&](const char* name, std::uint32_t bit, bool nonzero, const char* value) {
    if (info.presence & bit) {
      std::snprintf(part, sizeof part, "%s=%s ", name, value);
      text += part;
    } else if (nonzero) {
      text += std::string("unset:") + name + " ";
    }
  };
  char value[96];
  std::snprintf(value, sizeof value, "(%g,%g,%g)", info.DisplayOffset.x, info.DisplayOffset.y, info.DisplayOffset.z);
  add("DisplayOffset", ScreenInfo::kDisplayOffset, !(info.DisplayOffset == Vec3d{}), value);
  std::snprintf(value, sizeof value, "%g", info.DisplayScale);
  add("DisplayScale", ScreenInfo::kDisplayScale, info.DisplayScale != 0, value);
  const struct {
    const char* name;
    std::uint32_t bit;
    std::int32_t value;
  } integers[] = {
      {"MeshFlag", ScreenInfo::kMeshFlag, info.MeshFlag},
      {"MeshSpacing", ScreenInfo::kMeshSpacing, info.MeshSpacing},
      {"ShowStatus", ScreenInfo::kShowStatus, info.ShowStatus},
      {"ShowAttr", ScreenInfo::kShowAttr, info.ShowAttr},
      {"GridFlag", ScreenInfo::kGridFlag, info.GridFlag},
      {"GridSpacing", ScreenInfo::kGridSpacing, info.GridSpacing},
      {"RotSpacing", ScreenInfo::kRotSpacing, info.RotSpacing},
      {"ScaleSpacing", ScreenInfo::kScaleSpacing, info.ScaleSpacing},
      {"CurrentFrame", ScreenInfo::kCurrentFrame, info.CurrentFrame},
  };
  for (const auto& i : integers) add(i.name, i.bit, i.value != 0, std::to_string(i.value).c_str());
  if (info.presence & ~0x7FFu) text += "stray bits";
  return text;
}

TEST_F(ScreenInfoTest, OtherTokenIsLeftAlone) {
  TokenReader reader(file("Motion: Info: MeshFlag: 1"));
  char buffer[32];
  reader.nextToken(buffer, sizeof buffer);
  ScreenInfo info;
  EXPECT_FALSE(info.readBlock(reader, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "Motion:");
  EXPECT_EQ(info.presence, 0u);
  // Nothing was consumed: the next token is still "Info:".
  reader.nextToken(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "Info:");
}

struct BlockCase {
  const char* input;
  std::string settings;   // describe() of the result
  std::string nextToken;  // left in the buffer
};

TEST_F(ScreenInfoTest, ReadsTheBlockGrammar) {
  const BlockCase cases[] = {
      {"Info: MeshFlag: 1 GridSpacing: 50 Motion:", "MeshFlag=1 GridSpacing=50 ", "Motion:"},
      {"info: MESHFLAG: 2 showattr: 3", "MeshFlag=2 ShowAttr=3 ", ""},
      // A negative number is dropped and the next token is taken as a keyword.
      {"Info: MeshFlag: -1 ShowStatus: 4 (", "ShowStatus=4 ", "("},
      {"Info: MeshFlag: x1 GridFlag: 1", "GridFlag=1 ", ""},
      {"Info: MeshSpacing: 12abc RotSpacing: 007", "MeshSpacing=12 RotSpacing=7 ", ""},
      {"Info: CurrentFrame: 99999999999", "CurrentFrame=2147483647 ", ""},
      {"Info: ScaleSpacing:", "", ""},
      {"Info: DisplayScale: 0.25x", "DisplayScale=0.25 ", ""},
      {"Info: DisplayScale: -1.5e1 End", "DisplayScale=-15 ", "End"},
      {"Info: DisplayScale: abc GridFlag: 1", "GridFlag=1 ", ""},
      {"Info: DisplayOffset: ( 1.5 -2 3e2 ) MeshFlag: 1", "DisplayOffset=(1.5,-2,300) MeshFlag=1 ", ""},
      // The ")" after 20 ends the vector.
      {"Info: DisplayOffset: ( 10 20 ) GridFlag: 1", "DisplayOffset=(10,20,0) GridFlag=1 ", ""},
      // Without "(" the vector is (0, 0, 0), still present, and "5" is dropped.
      {"Info: DisplayOffset: 5 GridFlag: 1", "DisplayOffset=(0,0,0) GridFlag=1 ", ""},
      // A token that is no number ends the vector and is consumed; "7" then
      // ends the block.
      {"Info: DisplayOffset: ( 1 abc 7 ) MeshFlag: 1", "DisplayOffset=(1,0,0) ", "7"},
      {"Info: DisplayOffset: ( 1 2", "DisplayOffset=(1,2,0) ", ""},
      // The closing token after z is consumed without a look.
      {"Info: DisplayOffset: ( 1 2 3 4 GridFlag: 1", "DisplayOffset=(1,2,3) GridFlag=1 ", ""},
      {"Info:", "", ""},
      {"Info: Info: MeshFlag: 1", "", "Info:"},
  };
  for (const auto& c : cases) {
    ScreenInfo info;
    std::string token;
    EXPECT_TRUE(read(c.input, info, token)) << c.input;
    EXPECT_EQ(describe(info), c.settings) << c.input;
    EXPECT_EQ(token, c.nextToken) << c.input;
  }
}

TEST_F(ScreenInfoTest, DroppedValueKeepsWhatWasThere) {
  ScreenInfo info;
  std::string token;
  ASSERT_TRUE(read("Info: MeshFlag: 7 DisplayScale: 2", info, token));
  ASSERT_TRUE(read("Info: MeshFlag: no DisplayScale: no GridFlag: 1", info, token));
  EXPECT_EQ(describe(info), "DisplayScale=2 MeshFlag=7 GridFlag=1 ");
}

TEST_F(ScreenInfoTest, NothingPresentWritesNothing) {
  ScreenInfo info;
  info.MeshFlag = 5;  // a value without its bit is not written either
  EXPECT_EQ(written(info), "");
}

TEST_F(ScreenInfoTest, WritesPresentSettingsInFixedOrder) {
  ScreenInfo info;
  info.presence = ScreenInfo::kDisplayScale | ScreenInfo::kDisplayOffset | ScreenInfo::kGridSpacing |
                  ScreenInfo::kCurrentFrame;
  info.DisplayScale = 0.5;
  info.DisplayOffset = {1.23456, -20, 300.5};
  info.GridSpacing = 50;
  info.CurrentFrame = 12;
  info.MeshFlag = 1;  // not present
  EXPECT_EQ(written(info),
            "Info:\r\n"
            "\tDisplayOffset: (   1.235 -20.000 300.500 )\r\n"
            "\tDisplayScale: 0.500000000000\r\n"
            "\tGridSpacing: 50\r\n"
            "\tCurrentFrame: 12\r\n");
}

TEST_F(ScreenInfoTest, BlockReadAndWrittenAgainKeepsEverySetting) {
  ScreenInfo all;
  all.presence = 0x7FF;
  all.DisplayScale = 0.123456789012;
  all.DisplayOffset = {-1.5, 2.25, 1000};
  all.MeshFlag = 1;
  all.MeshSpacing = 2;
  all.ShowStatus = 3;
  all.ShowAttr = 4;
  all.GridFlag = 5;
  all.GridSpacing = 6;
  all.RotSpacing = 7;
  all.ScaleSpacing = 8;
  all.CurrentFrame = 900;

  ScreenInfo some;
  some.presence = ScreenInfo::kShowAttr | ScreenInfo::kDisplayScale | ScreenInfo::kRotSpacing;
  some.DisplayScale = 3;
  some.ShowAttr = 1;
  some.RotSpacing = 15;

  for (const ScreenInfo* original : {&all, &some}) {
    std::string text = written(*original);
    ScreenInfo back;
    std::string token;
    EXPECT_TRUE(read(text + "Next", back, token));
    EXPECT_EQ(token, "Next");
    EXPECT_EQ(describe(back), describe(*original));
    EXPECT_EQ(written(back), text);

    ScreenInfo copy(back);
    EXPECT_EQ(written(copy), text);
  }
}

}  // namespace
