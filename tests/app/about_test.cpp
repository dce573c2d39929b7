// The about box: what it shows with the program's version resource, without
// one, and with parts of one; and the version lookup behind it.
#include "app/about.h"

#include <gtest/gtest.h>

#include "app/ladderapp.h"
#include "app/startup.h"
#include "platform/resource.h"
#include "resources/resources.h"
#include "tests/app/appfixture.h"

namespace {

using platform::UiEvent;

class AboutTest : public AppTest {
 protected:
  // Runs the about box over no window, closes it with OK and gives the texts
  // of its static controls as they were shown, in template order.
  std::vector<std::string> showAbout() {
    ladderAboutDlg about(nullptr, kAboutDialogResource);
    script.sendCommand(platform::kIdOk);
    EXPECT_EQ(about.Execute(), platform::kIdOk);
    std::vector<std::string> texts;
    for (const platform::DialogControl& control : about.Controls()) {
      if (platform::isStatic(control.source.kind)) texts.push_back(control.text);
    }
    return texts;
  }

  // The program's resources with the version block replaced.
  void useVersion(bool present, std::vector<platform::VersionString> values) {
    resources = ladderResources();
    resources.hasVersion = present;
    resources.version.stringTables = {{"040904E4", std::move(values)}};
    platform::setProgramResources(&resources);
  }

  platform::ResourceTable resources;
};

TEST_F(AboutTest, ProgramsOwnVersionResourceFillsTheVersionAndCopyrightLines) {
  EXPECT_EQ(showAbout(), (std::vector<std::string>{"KIRO-L1 to L2 Converter", "ladder Version " LADDER_VERSION,
                                                   "Copyright (C) 2027 the ladder developers", ""}));
  ASSERT_EQ(events(UiEvent::Kind::DialogRun).size(), 1u);
}

TEST_F(AboutTest, MissingValuesLeaveTheResourceTexts) {
  struct Case {
    const char* name;
    bool present;
    std::vector<platform::VersionString> values;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"no version resource", false, {{"ProductName", "ladder"}, {"ProductVersion", "1.5.819"}},
       {"My Application", "Version", "", ""}},
      {"product name without version", true, {{"ProductName", "ladder"}}, {"My Application", "Version", "", ""}},
      {"version without product name", true, {{"ProductVersion", "1.5.819"}}, {"My Application", "Version", "", ""}},
      {"special build and copyright", true, {{"SpecialBuild", "test build"}, {"LegalCopyright", "(C) us"}},
       {"My Application", "Version", "(C) us", "test build"}},
  };
  for (const Case& c : cases) {
    script.reset();
    useVersion(c.present, c.values);
    EXPECT_EQ(showAbout(), c.shown) << c.name;
  }
}

TEST_F(AboutTest, VersionLookupTakesTheFirstTranslationWithTheLanguageFirst) {
  const ProjectRCVersion own(nullptr);
  ASSERT_TRUE(own.HasData());
  EXPECT_EQ(own.Translation(), 0x040904E4u);
  EXPECT_EQ(own.QueryProductName(), "ladder");
  EXPECT_EQ(own.QueryProductVersion(), LADDER_VERSION);
  EXPECT_EQ(own.QuerySpecialBuild(), std::nullopt);

  // Another file has no version resource.
  const platform::TModule other("other", temp.file("other.exe"));
  const ProjectRCVersion foreign(&other);
  EXPECT_FALSE(foreign.HasData());
  EXPECT_EQ(foreign.QueryProductName(), std::nullopt);

  // A resource without a translation table gives nothing either.
  resources = ladderResources();
  resources.version.translations.clear();
  platform::setProgramResources(&resources);
  EXPECT_FALSE(ProjectRCVersion(nullptr).HasData());
}

TEST_F(AboutTest, CommandTwoThousandNineShowsTheBoxWhileTheMainWindowRuns) {
  writeL1Installation("VIREV1");
  writeSettings("");
  script.sendCommand(kCmShowAbout);
  script.sendCommand(platform::kIdOk);
  script.sendCommand(2);

  EXPECT_EQ(RunLadder(), 0);

  ASSERT_EQ(events(UiEvent::Kind::DialogRun).size(), 1u) << script.transcript();
  EXPECT_EQ(events(UiEvent::Kind::DialogRun)[0].resourceId, kAboutDialogResource);
  EXPECT_EQ(script.textsSet(kAboutVersionId), std::vector<std::string>{"ladder Version " LADDER_VERSION});
}

}  // namespace
