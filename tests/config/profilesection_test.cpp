// The profile handle: reads with the empty default, integers written as
// decimal text, and the whole section cleared.
#include "config/profilesection.h"

#include <gtest/gtest.h>

#include "tests/support/scriptedui.h"

namespace {

class ProfileSectionTest : public TemporaryFolderTest {};

TEST_F(ProfileSectionTest, WritesIntegersAsDecimalTextAndClearsItsSection) {
  temp.write("t.ini", "[Keep]\nk=1\n[Attribute]\nColors=1\nColor1=Red,aka,1,0,0\n");
  ProfileSection profile(temp.file("t.ini"), "Attribute");
  EXPECT_EQ(profile.ReadString("Missing"), "");
  EXPECT_EQ(profile.ReadString("Missing", "d"), "d");
  ASSERT_TRUE(profile.WriteInt("Colors", -12));
  EXPECT_EQ(profile.ReadInt("Colors", 0), -12);
  EXPECT_EQ(temp.read("t.ini"), "[Keep]\nk=1\n[Attribute]\nColors=-12\nColor1=Red,aka,1,0,0\n");
  ASSERT_TRUE(profile.ClearSection());
  EXPECT_EQ(temp.read("t.ini"), "[Keep]\nk=1\n");
  profile.SetSection("keep");
  EXPECT_EQ(profile.ReadInt("k", 0), 1);
}

}  // namespace
