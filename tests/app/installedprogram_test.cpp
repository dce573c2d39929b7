// The built program as `cmake --install` lays it out (PREFIX/bin/ladder and
// the marker PREFIX/share/ladder/installed), driven through its console and its
// command line on a copy of the sample: the L2 folder asked for, remembered,
// named with --l2, the question cancelled, and a rezir2.ini beside the program
// still taking precedence. Nothing is ever written beside the program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/translation.h"
#include "tests/support/sourcetree.h"

namespace {

namespace fs = std::filesystem;

fs::path builtProgram() {
  std::error_code error;
  return fs::read_symlink("/proc/self/exe", error).parent_path() / "ladder";
}

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::string> filesBelow(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && !entry.is_symlink())
      files[entry.path().lexically_relative(folder).string()] = contents(entry.path());
  }
  return files;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

constexpr const char* kQuestion = "KIRO-L2のインストール先にある rezir2.ini を指定してください";

class InstalledProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(builtProgram())) << "the program is not built: " << builtProgram();
    char pattern[] = "/tmp/ladder-installed-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
    fs::create_directories(root / "prefix/bin");
    fs::create_directories(root / "prefix/share/ladder");
    fs::copy_file(builtProgram(), root / "prefix/bin/ladder");
    std::ofstream(root / "prefix/share/ladder/installed") << "installed\n";
    fs::copy(sourceTree() / "examples", root / "sample", fs::copy_options::recursive);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // Runs the program (relative to the root) from the root folder on the
  // console with the given input; its exit status, with what it showed in output.
  int run(const std::string& arguments, const std::string& input, const std::string& program = "prefix/bin/ladder") {
    std::ofstream(root / "input.txt", std::ios::binary) << input;
    const std::string command = "cd '" + root.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " + language +
                                " XDG_CONFIG_HOME='" + (root / "config").string() + "' '" + (root / program).string() +
                                "' " + arguments + " < input.txt > output.txt 2>&1";
    const int status = std::system(command.c_str());
    output = contents(root / "output.txt");
    fs::remove(root / "input.txt");
    fs::remove(root / "output.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The variables that choose the language of run(); empty: the default.
  std::string language;

  // Runs the program from the root folder with no input, with env's
  // arguments `environment` (unset and set variables), after `prefix` (a
  // command that runs env, or nothing).
  int runIn(const std::string& environment, const std::string& arguments, const std::string& prefix = "") {
    const std::string command = "cd '" + root.string() + "' && " + prefix + " env -u DISPLAY -u WAYLAND_DISPLAY " +
                                environment + " '" + (root / "prefix/bin/ladder").string() + "' " + arguments +
                                " < /dev/null > output.txt 2>&1";
    const int status = std::system(command.c_str());
    output = contents(root / "output.txt");
    fs::remove(root / "output.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string remembered() const { return contents(root / "config/ladder/ladder.ini"); }
  std::string rememberedSample() const { return "[ladder]\nL2Dir=" + (root / "sample/L2").string() + "\n"; }

  fs::path root;
  std::string output;
};

TEST_F(InstalledProgramTest, AskedForRezir2IniItConvertsTheSampleIntoThatFolderAndRemembersIt) {
  const auto l1Before = filesBelow(root / "sample/VIREV1");
  // The L2 settings file, button 2 of the main window, the first motion, then the end of input.
  ASSERT_EQ(run("", (root / "sample/L2/rezir2.ini").string() + "\n2\n1\n"), 0) << output;
  EXPECT_TRUE(contains(output, kQuestion)) << output;
  EXPECT_TRUE(fs::exists(root / "sample/L2/motion/SCENE.L2M")) << output;
  EXPECT_TRUE(fs::exists(root / "sample/L2/mecha/ROBO.L2P"));
  // The L1 installation was found beside the L2 folder and stored in its settings.
  std::string l1Dir = (root / "sample/VIREV1/").string();
  std::replace(l1Dir.begin(), l1Dir.end(), '/', '\\');
  EXPECT_TRUE(contains(contents(root / "sample/L2/rezir2.ini"), "L1Dir=" + l1Dir + "\r\n"))
      << contents(root / "sample/L2/rezir2.ini");
  EXPECT_EQ(remembered(), rememberedSample());
  EXPECT_EQ(namesIn(root / "prefix/bin"), std::vector<std::string>{"ladder"});
  EXPECT_EQ(filesBelow(root / "sample/VIREV1"), l1Before);

  // The next start knows the folder: no question, straight to the overwrite prompt.
  ASSERT_EQ(run("", "2\n1\nc\n"), 0) << output;
  EXPECT_FALSE(contains(output, kQuestion)) << output;
  EXPECT_TRUE(contains(output, "はすでに存在します。上書きしますか?")) << output;
  EXPECT_EQ(namesIn(root / "prefix/bin"), std::vector<std::string>{"ladder"});
}

TEST_F(InstalledProgramTest, CancellingTheQuestionEndsWithStatusTwoAndWritesNothing) {
  const auto before = filesBelow(root);
  EXPECT_EQ(run("", ""), 2) << output;
  EXPECT_TRUE(contains(output, kQuestion)) << output;
  EXPECT_FALSE(fs::exists(root / "config"));
  EXPECT_EQ(filesBelow(root), before);
}

TEST_F(InstalledProgramTest, NamedWithL2TheDialogOpensThereAndTheSubcommandsUseTheFolderRemembered) {
  language = "LANGUAGE=en";
  // The subcommands never ask: with nothing remembered they say so.
  EXPECT_EQ(run("convert --all", ""), 2) << output;
  EXPECT_TRUE(contains(output, "ladder: no KIRO-L2 installation is remembered in " + (root / "config").string() +
                                   "/ladder/ladder.ini (give --l2 DIR)"))
      << output;
  EXPECT_FALSE(contains(output, kQuestion));
  EXPECT_EQ(run("--l2 sample/NOWHERE", ""), 2) << output;
  EXPECT_TRUE(contains(output, "sample/NOWHERE/rezir2.ini does not exist")) << output;
  EXPECT_FALSE(fs::exists(root / "config"));

  // The dialog on the named folder, ended at once at its button 3.
  ASSERT_EQ(run("--l2 sample/L2", "3\n"), 0) << output;
  EXPECT_FALSE(contains(output, kQuestion)) << output;
  EXPECT_EQ(remembered(), rememberedSample());

  ASSERT_EQ(run("convert --all", ""), 0) << output;
  EXPECT_TRUE(contains(output, "converted 4\n")) << output;
  EXPECT_TRUE(fs::exists(root / "sample/L2/motion/SCENE.L2M"));
  ASSERT_EQ(run("verify sample/L2/motion/SCENE.L2M", ""), 0) << output;
  EXPECT_EQ(namesIn(root / "prefix/bin"), std::vector<std::string>{"ladder"});

  // A remembered folder that has lost its settings is an error, not a question.
  fs::rename(root / "sample/L2/rezir2.ini", root / "sample/L2/rezir2.old");
  EXPECT_EQ(run("convert --all", ""), 2) << output;
  EXPECT_TRUE(contains(output, "the remembered folder " + (root / "sample/L2").string() + "/ holds no rezir2.ini"))
      << output;
}

TEST_F(InstalledProgramTest, ALinkBesideRezir2IniStillRunsInThatFolderWithoutAQuestion) {
  fs::create_symlink(root / "prefix/bin/ladder", root / "sample/L2/ladder");
  ASSERT_EQ(run("", "2\n1\n", "sample/L2/ladder"), 0) << output;
  EXPECT_FALSE(contains(output, kQuestion)) << output;
  EXPECT_TRUE(fs::exists(root / "sample/L2/motion/SCENE.L2M")) << output;
  EXPECT_FALSE(fs::exists(root / "config")) << "nothing is remembered";
  EXPECT_EQ(namesIn(root / "prefix/bin"), std::vector<std::string>{"ladder"});
}

// Where nothing can be remembered, the message says why rather than showing
// an empty path; a ladder.ini an editor saved with a byte-order mark still
// tells the folder.
TEST_F(InstalledProgramTest, WithoutHomeTheMessageSaysSoAndAByteOrderMarkIsPassedOver) {
  const std::string clean = "-u HOME -u XDG_CONFIG_HOME";
  EXPECT_EQ(runIn(clean, "convert --all"), 2) << output;
  EXPECT_TRUE(contains(output, "ladder: KIRO-L2 のインストール先が記憶されていません: HOME が設定されていません "
                               "(--l2 DIR で指定してください)\n"))
      << output;
  EXPECT_EQ(runIn(clean + " LANGUAGE=en", "convert --all"), 2) << output;
  EXPECT_TRUE(contains(output, "ladder: no KIRO-L2 installation is remembered: HOME is not set (give --l2 DIR)\n"))
      << output;
  EXPECT_EQ(runIn("-u XDG_CONFIG_HOME HOME=relative LANGUAGE=en", "convert --all"), 2) << output;
  EXPECT_TRUE(contains(output, "is remembered: HOME is not an absolute path (relative) (give --l2 DIR)\n")) << output;

  fs::create_directories(root / "config/ladder");
  language = "LANGUAGE=en";
  for (const std::string& lineEnd : {std::string("\n"), std::string("\r\n")}) {
    std::ofstream(root / "config/ladder/ladder.ini", std::ios::binary)
        << "\xEF\xBB\xBF[ladder]" << lineEnd << "L2Dir=" << (root / "sample/L2").string() << lineEnd;
    ASSERT_EQ(run("convert --all --overwrite=always", ""), 0) << output;
    EXPECT_TRUE(contains(output, "converted 4\n")) << output;
  }
}

// An L2 folder the user may not read is reported as that, with the system's
// reason, not as a folder without rezir2.ini. Permission bits stop only a
// user other than root: as root the program runs as nobody.
TEST_F(InstalledProgramTest, AnL2FolderThatCannotBeReadIsReportedWithTheSystemsError) {
  const std::string environment = "XDG_CONFIG_HOME='" + (root / "config").string() + "'";
  std::string asUser;
  if (::geteuid() == 0) {
    if (std::system("command -v setpriv > /dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv to run as nobody";
    asUser = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    fs::permissions(root, fs::perms::all);
  }
  fs::create_directories(root / "locked");
  fs::copy_file(root / "sample/L2/rezir2.ini", root / "locked/rezir2.ini");
  fs::permissions(root / "locked", fs::perms::none);
  const std::string reason = platform::systemErrorText(EACCES);
  std::string englishReason;
  {
    platform::ScopedLanguage english(platform::Language::kEnglish);
    englishReason = platform::systemErrorText(EACCES);
  }
  const std::string folder = (root / "locked").string() + "/";
  EXPECT_EQ(runIn(environment, "info --l2=locked sample/L2/motion/SCENE.L2M", asUser), 2) << output;
  EXPECT_TRUE(contains(output, "ladder: KIRO-L2 のインストールがありません: フォルダ " + folder + " を読み込めません: " +
                                   reason + " (--l2 DIR で指定してください)\n"))
      << output;
  EXPECT_FALSE(contains(output, "rezir2.ini")) << output;
  EXPECT_EQ(runIn(environment + " LANGUAGE=en", "--l2=locked", asUser), 2) << output;
  EXPECT_TRUE(contains(output, "ladder: no KIRO-L2 installation: the folder " + folder + " cannot be read: " +
                                   englishReason + "\n"))
      << output;
  fs::permissions(root / "locked", fs::perms::owner_all);
}

}  // namespace
