// The built program on a copy of the sample installation, driven through its
// console as a user would: the sample motion is converted, the L2 motion file
// refers to L2 mecha files that are there, and the L1 folder is left exactly
// as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/sourcetree.h"
#include "tests/support/builtprogram.h"

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> filesBelow(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().lexically_relative(folder).string()] = contents(entry.path());
  }
  return files;
}

// The values of the lines "\tMechanic: X" of an L2 motion file that name files.
std::vector<std::string> mechaReferences(const std::string& motion) {
  std::vector<std::string> names;
  const std::string key = "\tMechanic: ";
  for (size_t at = motion.find(key); at != std::string::npos; at = motion.find(key, at + 1)) {
    size_t start = at + key.size();
    std::string name = motion.substr(start, motion.find("\r\n", start) - start);
    if (name != "CAMERA" && name != "TARGET" && name != "NONE") names.push_back(name);
  }
  return names;
}

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ladder-e2e-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    ASSERT_TRUE(fs::exists(programPath())) << "the program is not built: " << programPath();
    fs::copy(sourceTree() / "examples", root_, fs::copy_options::recursive);
    fs::create_symlink(programPath(), root_ / "L2/ladder");
  }

  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Runs the program in its folder with the given console input; its exit status.
  // `environment` is a list of NAME=VALUE words for env.
  int run(const std::string& input, const std::string& environment = "") {
    std::ofstream(root_ / "input.txt", std::ios::binary) << input;
    // The console backend, also when the tests run on a desktop.
    std::string command = "cd '" + (root_ / "L2").string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                          environment + " ./ladder < ../input.txt > ../output.txt 2>&1";
    int status = std::system(command.c_str());
    output = contents(root_ / "output.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path root_;
  std::string output;
};

TEST_F(EndToEndTest, TheSampleMotionIsConvertedWithItsMechasAndTheL1FolderStaysAsItWas) {
  const auto l1Before = filesBelow(root_ / "VIREV1");
  // Button 2 of the main window, the first file of the motion folder, then the end of input.
  ASSERT_EQ(run("2\n1\n"), 0) << output;
  EXPECT_NE(output.find("モーションファイルのコンバート中"), std::string::npos) << output;

  const fs::path l2 = root_ / "L2";
  std::string motion = contents(l2 / "motion/SCENE.L2M");
  ASSERT_FALSE(motion.empty()) << output;
  EXPECT_EQ(motion.rfind("/*\t\t\t\t\t\t\tZoetrix\r\n", 0), 0u);
  EXPECT_NE(motion.find("\r\nFrame: 1 60\r\n"), std::string::npos);
  EXPECT_NE(motion.find("\r\n#include \"ROBO.L2P\"\r\n"), std::string::npos);
  EXPECT_NE(motion.find("}\r\n#endframe\r\n"), std::string::npos);
  EXPECT_EQ(contents(l2 / "motion/SCENE.BMP"), contents(root_ / "VIREV1/motion/SCENE.BMP"));

  // Every mecha the motion refers to is the L2 copy of the L1 design, with its thumbnail.
  std::vector<std::string> names = mechaReferences(motion);
  EXPECT_EQ(names, (std::vector<std::string>{"ROBO.L2P", "vehicles\\CAR.L2P", "ARM.L2P"}));
  for (std::string name : names) {
    SCOPED_TRACE(name);
    for (char& ch : name) {
      if (ch == '\\') ch = '/';
    }
    fs::path copy = l2 / "mecha" / name;
    fs::path design = root_ / "VIREV1/mecha" / fs::path(name).replace_extension(".FSC");
    EXPECT_EQ(contents(copy), contents(design));
    EXPECT_FALSE(contents(copy).empty());
    EXPECT_EQ(contents(fs::path(copy).replace_extension(".BMP")), contents(fs::path(design).replace_extension(".BMP")));
  }
  EXPECT_EQ(filesBelow(root_ / "VIREV1"), l1Before);

  // Again, cancelling at the motion's overwrite prompt: nothing changes.
  const auto l2Before = filesBelow(l2 / "motion");
  ASSERT_EQ(run("2\n1\nc\n"), 0) << output;
  EXPECT_NE(output.find("はすでに存在します。上書きしますか?"), std::string::npos) << output;
  EXPECT_EQ(filesBelow(l2 / "motion"), l2Before);
  EXPECT_EQ(filesBelow(root_ / "VIREV1"), l1Before);
}

TEST_F(EndToEndTest, TheSampleMotionIsWrittenByteForByteAsBeforeItsTablesWereMadeInBlocks) {
  ASSERT_EQ(run("2\n1\n"), 0) << output;
  const std::string motion = contents(root_ / "L2/motion/SCENE.L2M");
  // FNV-1a of the file as the writer made it frame by frame on one thread.
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : motion) hash = (hash ^ c) * 1099511628211ull;
  EXPECT_EQ(motion.size(), 20907u);
  EXPECT_EQ(hash, 0xd191e1cc536c9fdcull) << std::hex << hash;
}

// The dialog program speaks the language the environment selects, Japanese in
// the C locale and without one; the prompt markers read the same in both.
TEST_F(EndToEndTest, TheWindowsSpeakTheLanguageTheEnvironmentSelects) {
  struct Case {
    const char* environment;
    const char* button;
    const char* progress;
    const char* status;
  };
  const Case cases[] = {
      {"", "KIRO-L1のモーションをコンバートする", "モーションファイルのコンバート中", "モーション SCENE.L2M を書き込みました"},
      {"LC_ALL=C", "KIRO-L1のモーションをコンバートする", "モーションファイルのコンバート中",
       "モーション SCENE.L2M を書き込みました"},
      {"LANGUAGE=en LC_ALL=C", "Convert a KIRO-L1 motion", "Converting the motion file", "Wrote motion SCENE.L2M"},
      {"LANG=en_US.UTF-8", "Convert a KIRO-L1 motion", "Converting the motion file", "Wrote motion SCENE.L2M"},
  };
  std::string firstMotion;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment);
    ASSERT_EQ(run("2\n1\n", c.environment), 0) << output;
    // The files written are the same bytes in every language.
    const std::string motion = contents(root_ / "L2/motion/SCENE.L2M");
    ASSERT_FALSE(motion.empty());
    if (firstMotion.empty()) firstMotion = motion;
    EXPECT_EQ(motion, firstMotion);
    EXPECT_NE(output.find(std::string("  2. ") + c.button + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find(c.progress), std::string::npos) << output;
    EXPECT_NE(output.find(c.status), std::string::npos) << output;
    EXPECT_NE(output.find("\n> "), std::string::npos) << output;
    EXPECT_NE(output.find("File name > "), std::string::npos) << output;
    // A fresh installation for the next language.
    TearDown();
    SetUp();
  }
}

}  // namespace
