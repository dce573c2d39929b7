// The about box's first line: the version block's description of the program
// when it has one, the template's placeholder otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/about.h"
#include "platform/resource.h"
#include "resources/resources.h"
#include "tests/app/appfixture.h"

namespace {

class AboutDescriptionTest : public AppTest {
 protected:
  // The first line of the about box as shown, run over no window and closed with OK.
  std::string firstLine() {
    ladderAboutDlg about(nullptr, kAboutDialogResource);
    script.sendCommand(platform::kIdOk);
    EXPECT_EQ(about.Execute(), platform::kIdOk);
    const platform::DialogControl* line = about.FindControl(kAboutDescriptionId);
    return line != nullptr ? line->text : "(no such line)";
  }

  platform::ResourceTable resources;
};

TEST_F(AboutDescriptionTest, TheProgramsOwnVersionBlockNamesTheConverter) {
  EXPECT_EQ(firstLine(), "KIRO-L1 to L2 Converter");
}

TEST_F(AboutDescriptionTest, TheFirstLineIsTheFileDescriptionOrThePlaceholder) {
  struct Case {
    const char* name;
    bool present;
    std::vector<platform::VersionString> values;
    const char* shown;
  };
  const Case cases[] = {
      {"a description alone", true, {{"FileDescription", "Another converter"}}, "Another converter"},
      {"a description with the rest", true,
       {{"ProductName", "ladder"}, {"ProductVersion", "1.5.819"}, {"FileDescription", "Another converter"}},
       "Another converter"},
      {"no description", true, {{"ProductName", "ladder"}, {"ProductVersion", "1.5.819"}}, "My Application"},
      {"an empty description", true, {{"FileDescription", ""}}, "My Application"},
      {"a description in a block that is not there", false, {{"FileDescription", "Another converter"}},
       "My Application"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script.reset();
    resources = ladderResources();
    resources.hasVersion = c.present;
    resources.version.stringTables = {{"040904E4", c.values}};
    platform::setProgramResources(&resources);
    EXPECT_EQ(firstLine(), c.shown);
  }
}

}  // namespace
