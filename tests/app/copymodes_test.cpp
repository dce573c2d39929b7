// The modes of what a conversion writes, through the built program: a new L2
// file and its thumbnail are no more readable than their L1 source, the umask
// still applies, and a file replaced keeps its own mode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/app/clisample.h"

namespace {

namespace fs = std::filesystem;
using namespace clitest;

mode_t modeOf(const fs::path& file) {
  struct stat st;
  // A file that cannot be examined reads as 07777, which no check here expects, so a missing
  // output fails its comparison. The mask drops the file type bits and keeps the permission,
  // set-id and sticky bits.
  return ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : 07777;
}

class CopyModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(programPath())) << "the program is not built: " << programPath();
    // The umask belongs to the whole process and is inherited by programs it starts, so it is
    // fixed here for predictable modes and put back in TearDown, which runs even after a failed
    // assertion in the test body.
    previousMask_ = ::umask(022);
  }
  void TearDown() override { ::umask(previousMask_); }

 private:
  mode_t previousMask_ = 0;
};

TEST_F(CopyModesTest, APrivateDesignGivesAPrivateMechaAndThumbnail) {
  Sample sample;
  ::chmod((sample.root / "VIREV1/mecha/ROBO.FSC").c_str(), 0600);
  ::chmod((sample.root / "VIREV1/mecha/ARM.FSC").c_str(), 0640);
  // The source thumbnail is open to all, so the 0600 expected of its copy below can only come from
  // the design.
  ASSERT_EQ(modeOf(sample.root / "VIREV1/mecha/ROBO.BMP"), 0644u);
  ASSERT_EQ(sample.run("convert --all"), 0) << sample.err;
  EXPECT_EQ(modeOf(sample.root / "L2/mecha/ROBO.L2P"), 0600u);
  EXPECT_EQ(modeOf(sample.root / "L2/mecha/ROBO.BMP"), 0600u);
  EXPECT_EQ(modeOf(sample.root / "L2/mecha/ARM.L2P"), 0640u);
  EXPECT_EQ(modeOf(sample.root / "L2/mecha/ARM.BMP"), 0640u);
  // A source anyone may read gives what it always gave.
  EXPECT_EQ(modeOf(sample.root / "L2/mecha/vehicles/CAR.L2P"), 0644u);
  EXPECT_EQ(modeOf(sample.root / "L2/motion/SCENE.L2M"), 0644u);
}

TEST_F(CopyModesTest, AMotionFollowsItsFrameFileWithinTheUmaskAndAReplacedOneKeepsItsMode) {
  struct Case {
    mode_t frameFile;
    mode_t mask;
    mode_t motion;
    mode_t thumbnail;  // its source is 0644
  };
  // A motion gets frameFile & ~mask: 0640 under 077 gives 0600. A thumbnail is also held to its
  // own source: 0666 under 002 gives 0664, and 0664 & 0644 gives 0644.
  for (const Case& c : {Case{0640, 022, 0640, 0640}, Case{0640, 077, 0600, 0600}, Case{0604, 022, 0604, 0604},
                        Case{0666, 002, 0664, 0644}}) {
    SCOPED_TRACE(testing::Message() << std::oct << "frame file " << c.frameFile << ", umask " << c.mask);
    // A fresh sample for each case keeps the outputs new, since a replaced file would keep the
    // previous case's mode.
    Sample sample;
    ::chmod((sample.root / "VIREV1/motion/SCENE.FRM").c_str(), c.frameFile);
    ::umask(c.mask);
    ASSERT_EQ(sample.run("convert ../VIREV1/motion/SCENE.FRM"), 0) << sample.err;
    EXPECT_EQ(modeOf(sample.root / "L2/motion/SCENE.L2M"), c.motion);
    EXPECT_EQ(modeOf(sample.root / "L2/motion/SCENE.BMP"), c.thumbnail);
    ::umask(022);
  }

  Sample sample;
  ASSERT_EQ(sample.run("convert --all"), 0) << sample.err;
  ASSERT_EQ(modeOf(sample.root / "L2/motion/SCENE.L2M"), 0644u);
  ::chmod((sample.root / "VIREV1/motion/SCENE.FRM").c_str(), 0600);
  ::chmod((sample.root / "VIREV1/mecha/ROBO.FSC").c_str(), 0600);
  ASSERT_EQ(sample.run("convert --all --overwrite=always"), 0) << sample.err;
  // The count shows the files were converted again, not skipped, which would also leave their
  // modes unchanged.
  EXPECT_TRUE(contains(sample.out, "converted 4\n")) << sample.out;
  EXPECT_EQ(modeOf(sample.root / "L2/motion/SCENE.L2M"), 0644u);
  EXPECT_EQ(modeOf(sample.root / "L2/motion/SCENE.BMP"), 0644u);
  EXPECT_EQ(modeOf(sample.root / "L2/mecha/ROBO.L2P"), 0644u);
}

}  // namespace
