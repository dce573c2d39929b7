// The user's file remembering the installed program's L2 folder: where it is,
// what it holds, and which values are taken.
#include "config/l2installation.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/sjis.h"
#include "tests/support/scriptedui.h"

namespace {

// Sets an environment variable for one case and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

using L2RememberedTest = TemporaryFolderTest;

TEST_F(L2RememberedTest, TheFileIsInTheConfigurationFolderOfTheXdgRules) {
  const std::string home = temp.hostPath() + "/home";
  struct Case {
    const char* configHome;  // null: unset
    const char* home;
    std::string file;  // host form; empty: none
  };
  const Case cases[] = {
      {"/etc/xdg-user", home.c_str(), "/etc/xdg-user/ladder/ladder.ini"},
      {nullptr, home.c_str(), home + "/.config/ladder/ladder.ini"},
      {"", home.c_str(), home + "/.config/ladder/ladder.ini"},
      {"relative/config", home.c_str(), home + "/.config/ladder/ladder.ini"},  // ignored, as the rules say
      {nullptr, nullptr, ""},
      {nullptr, "relative-home", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.configHome != nullptr ? c.configHome : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    ScopedVariable configHome("XDG_CONFIG_HOME", c.configHome);
    ScopedVariable homeFolder("HOME", c.home);
    const std::string file = RememberedL2File();
    EXPECT_EQ(file.empty() ? std::string() : platform::toHostPath(file), c.file);
  }
}

TEST_F(L2RememberedTest, OnlyAnAbsoluteFolderIsTakenAndWhatIsRememberedReadsBackTheSame) {
  ScopedVariable configHome("XDG_CONFIG_HOME", (temp.hostPath() + "/config").c_str());
  EXPECT_EQ(RememberedL2Dir(), std::nullopt) << "no file";
  struct Case {
    const char* content;
    std::optional<std::string> folder;  // program form
  };
  const Case cases[] = {
      {"[ladder]\nL2Dir=/home/me/KIRO L2\n", "\\home\\me\\KIRO L2\\"},
      {"[LADDER]\r\nl2dir = /home/me/l2/ \r\n", "\\home\\me\\l2\\"},
      {"[ladder]\nL2Dir=/home/me/../l2\n", "\\home\\l2\\"},
      {"[ladder]\nL2Dir=l2\n", std::nullopt},
      {"[ladder]\nL2Dir=\n", std::nullopt},
      {"[other]\nL2Dir=/home/me/l2\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    temp.write("config\\ladder\\ladder.ini", c.content);
    EXPECT_EQ(RememberedL2Dir(), c.folder);
  }

  // A Japanese folder name is stored as the host spells it, in UTF-8.
  const std::string folder = temp.file(platform::sjis("キロ L2\\"));
  ASSERT_EQ(RememberL2Dir(folder), 0);
  EXPECT_EQ(temp.read("config\\ladder\\ladder.ini"), "[ladder]\nL2Dir=" + temp.hostPath() + "/キロ L2\n");
  EXPECT_EQ(RememberedL2Dir(), folder);
}

TEST_F(L2RememberedTest, RememberingMakesTheConfigurationFolderPrivate) {
  ScopedVariable configHome("XDG_CONFIG_HOME", (temp.hostPath() + "/config").c_str());
  ASSERT_EQ(RememberL2Dir(temp.file("L2\\")), 0);
  EXPECT_EQ(RememberedL2Dir(), temp.file("L2\\"));
  EXPECT_TRUE(platform::isDirectory(temp.file("config\\ladder")));
  // The folder made for the user's configuration lets no one else in.
  struct stat status {};
  ASSERT_EQ(::stat((temp.hostPath() + "/config").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 077, 0u);
}

}  // namespace
