// Hostile frame files with a defined outcome: 10 MB of random bytes, frame
// numbers at the top of 32 bits, a lead byte as the last byte, mecha paths of
// up to 300 characters and more, a motion naming 500 distinct mechas, and
// paths too far out to square their points.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "mecha/modelmemory.h"
#include "mecha/suffile.h"
#include "motionfile/framereader.h"
#include "motionfile/motionwriter.h"
#include "platform/sjis.h"
#include "tests/motionfile/scenefixture.h"
#include "tests/support/framefiles.h"

namespace {

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string withoutBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

class HostileFrameTest : public SceneTest {
 protected:
  void TearDown() override {
    scene.reset();
    SceneTest::TearDown();
  }

  std::int32_t read(const std::string& body) { return readFile(frameFile(body)); }

  // Reads a file as it is (a written L2 header reads as a frame file).
  std::int32_t readFile(const std::string& file) {
    scene.reset();
    FrameFileResult read = ReadFrameFile(file, l1Path(), conversionSettings(), store);
    scene = std::move(read.scene);
    objects = scene ? scene->objects() : nullptr;
    camera = scene ? &scene->camera() : nullptr;
    return read.lastFrame;
  }

  std::vector<Motion*> list() const {
    std::vector<Motion*> motions;
    for (Motion* o = objects; o != nullptr; o = o->next) motions.push_back(o);
    return motions;
  }

  // Writes the scene read last.
  MotionWriteResult write(const std::string& name) {
    return WriteMotionFile(*scene, conversionSettings(), temp.file(name));
  }

  std::optional<Scene> scene;
  Motion* objects = nullptr;
  CameraMotion* camera = nullptr;
};

TEST_F(HostileFrameTest, TenMegabytesOfRandomBytesGiveAnUnusableFileOrTheBlocksBeforeThem) {
  std::mt19937 random(20240229);
  std::string noise(10 << 20, '\0');
  for (char& byte : noise) byte = static_cast<char>(random());

  // Anywhere before the camera and target: the file is unusable.
  EXPECT_EQ(read(noise), -1);
  EXPECT_EQ(objects, nullptr);
  EXPECT_EQ(camera, nullptr);
  EXPECT_EQ(read("Frame: 0 10\r\n" + noise), -1);
  EXPECT_EQ(camera, nullptr);

  // After them: the camera and target stand, the noise ends the list.
  ASSERT_EQ(read(std::string("Frame: 0 10\r\n") + kCameraAndTarget + noise), 10);
  ASSERT_NE(camera, nullptr);
  EXPECT_TRUE(list().empty());
  EXPECT_TRUE(write("NOISE.L2M"));
}

TEST_F(HostileFrameTest, FrameNumbersAtTheTopOf32BitsAreReadAndWrittenWithoutOverflow) {
  const std::string block =
      "Motion: 0\r\n\tMechanic: ROBO.FSC\r\n\tFrame: 2147483600 2147483647\r\n"
      "\tBezier:\r\n\t\t( 0 0 0 ) ( 100 0 0 ) ( 200 0 0 ) ( 300 0 0 )\r\n"
      "\tPosition:\r\n\t\t2147483600 0 -1\r\n\t\t2147483647 300 -1\r\n"
      "\tDirection:\r\n\t\t2147483600 ( 0 0 0 ) 0 Forward\r\n\t\t2147483647 ( 0 0 90 ) 0\r\n"
      "\tScale:\r\n\t\t2147483600 ( 1 1 1 )\r\n\t\t2147483647 ( 2 2 2 )\r\n"
      "\tParameter:\r\n\t\t2147483647 ( 1 4 ( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) ( -150 0 0 ) ( 0 0 0 ) )\r\n";
  ASSERT_EQ(read("Frame: 2147483600 2147483647\r\n" + std::string(kCameraAndTarget) + block), INT32_MAX);
  std::vector<Motion*> motions = list();
  ASSERT_EQ(motions.size(), 1u);
  Motion& robo = *motions[0];
  EXPECT_EQ(robo.firstFrame, 2147483600);
  EXPECT_EQ(robo.lastFrame, INT32_MAX);
  EXPECT_EQ(robo.keyFrame(1.0), INT32_MAX);
  ASSERT_TRUE(robo.data);
  EXPECT_EQ(robo.data->scaleTrack().count(), 2);

  MotionWriteResult topWritten = write("TOP.L2M");
  ASSERT_TRUE(topWritten) << platform::toUtf8(topWritten.error);
  const std::string file = temp.read("TOP.L2M");
  EXPECT_NE(file.find("Frame: 1 2147483647\r\n"), std::string::npos);
  EXPECT_NE(file.find("\tFrame: 2147483600 2147483647\r\n"), std::string::npos);
  EXPECT_NE(file.find("\t\t2147483647 (     0 "), std::string::npos);  // the last direction key
  EXPECT_NE(file.find("#if ( 2147483600 <= fno && fno < 2147483648)\r\n"), std::string::npos);
  EXPECT_NE(file.find("#do \\q = (fix((fno-2147483600))) * "), std::string::npos);
  EXPECT_EQ(occurrences(file, ",\r\n  "), 2u * 47u);  // two tables of 48 rows
  EXPECT_EQ(robo.currentFrame, INT32_MAX);

  // The same motion over frames 0 to 47 gives the same file, frame numbers apart.
  std::string small = block;
  replaceAll(small, "2147483600", "0");
  replaceAll(small, "2147483647", "47");
  ASSERT_EQ(read("Frame: 0 47\r\n" + std::string(kCameraAndTarget) + small), 47);
  ASSERT_TRUE(write("SMALL.L2M"));
  std::string top = file;
  replaceAll(top, "2147483600", "0");
  replaceAll(top, "2147483647", "47");
  replaceAll(top, "2147483648", "48");
  EXPECT_EQ(withoutBlanks(top), withoutBlanks(temp.read("SMALL.L2M")));
  ASSERT_EQ(read("Frame: 2147483600 2147483647\r\n" + std::string(kCameraAndTarget) + block), INT32_MAX);

  // Every frame written out, and the whole range in one table: refused, with
  // nothing written, instead of two thousand million frames.
  MotionWriteResult refused = write("TOP.TXT");
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.error, std::string(platform::sjis("モーションファイルの保存に失敗しました : フレーム数 2147483647 "
                                                     "が上限 1000000 を超えています")));
  EXPECT_FALSE(std::filesystem::exists(platform::toHostPath(temp.file("TOP.TXT"))));
  ASSERT_EQ(read("Frame: 0 2147483647\r\n" + std::string(kCameraAndTarget) + block), INT32_MAX);
  list()[0]->firstFrame = 0;
  EXPECT_FALSE(write("WHOLE.L2M"));
  EXPECT_FALSE(std::filesystem::exists(platform::toHostPath(temp.file("WHOLE.L2M"))));
}

TEST_F(HostileFrameTest, PathsTooFarOutToSquareTheirPointsAreWrittenWithTheirDistances) {
  // Points whose coordinates square beyond the range of a double.
  for (const std::string far : {"1e200", "1e300"}) {
    SCOPED_TRACE(far);
    const std::string block = "Motion: 0\r\n\tMechanic: ROBO.FSC\r\n\tBezier:\r\n\t\t( 0 0 0 ) ( " + far +
                              " 0 0 ) ( -" + far + " 0 0 ) ( 300 0 0 )\r\n\tPosition:\r\n\t\t0 0 -1\r\n\t\t10 300 -1\r\n";
    ASSERT_EQ(read("Frame: 0 10\r\n" + std::string(kCameraAndTarget) + block), 10);
    for (const char* name : {"FAR.L2M", "FAR.TXT"}) {
      ASSERT_TRUE(write(name)) << name;
      const std::string file = temp.read(name);
      EXPECT_EQ(file.find("nan"), std::string::npos) << name;
      EXPECT_EQ(file.find(" inf"), std::string::npos) << name;
    }
    const std::string file = temp.read("FAR.L2M");
    EXPECT_NE(file.find("\tPosition:\r\n\t\t  0     0 -1\r\n\t\t 10 "), std::string::npos);
    ASSERT_EQ(readFile(temp.file("FAR.L2M")), 10);
    EXPECT_EQ(list().size(), 1u);
  }
}

TEST_F(HostileFrameTest, AHeaderWithACutShortParameterReadsBackToEveryObject) {
  const std::string head = "Frame: 0 10\r\n" + std::string(kCameraAndTarget);
  const std::string after = "Motion: 0 Mechanic: ARM.FSC Bezier: ( 5 0 0 )\r\nMotion: 0 Mechanic: NONE Bezier: ( 6 0 0 )\r\n";
  // A still posable object whose pose declares more positions than it gives.
  for (const char* pose : {"( 1 4 )", "( 3 )", "( 2 9 ( 0 0 50 ) )", "( 9 1 ( 1 2 3 ) ( 4 5 6 ) ( 7 8 9 ) )"}) {
    SCOPED_TRACE(pose);
    ASSERT_EQ(read(head + "Motion: 0 Mechanic: ROBO.FSC Bezier: ( 0 0 0 ) Parameter: 0 " + pose + "\r\n" + after), 10);
    ASSERT_EQ(list().size(), 3u);
    ASSERT_TRUE(list()[0]->mecha && list()[0]->mecha->hasUnits());
    ASSERT_TRUE(write("POSE.L2M"));
    const std::string written = temp.read("POSE.L2M");
    const std::string tables = written.substr(written.find(":)*/"));

    ASSERT_EQ(readFile(temp.file("POSE.L2M")), 10);
    std::vector<Motion*> back = list();
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[1]->position, (Vec3d{5, 0, 0}));
    EXPECT_EQ(back[2]->position, (Vec3d{6, 0, 0}));
    // Written again from what was read back, the body is the same.
    ASSERT_TRUE(write("AGAIN.L2M"));
    const std::string again = temp.read("AGAIN.L2M");
    EXPECT_EQ(again.substr(again.find(":)*/")), tables);
  }
}

TEST_F(HostileFrameTest, AFileEndingInTheFirstByteOfACharacterEndsWhereItEnds) {
  const std::string head = "Frame: 0 10\r\n" + std::string(kCameraAndTarget);
  struct Case {
    std::string body;
    std::int32_t result;
    std::size_t objects;
  } cases[] = {
      {"Frame: 0 1\x83", -1, 0},
      {head + "Motion: 0 Mechanic: \x83", 10, 0},
      {head + "Motion: 0 Mechanic: ROBO.FSC Bezier: ( 1 2 3\x83", 10, 1},
      {head + "Motion: 0 Mechanic: ROBO.FSC Bezier: ( 1 2 3 ) Parameter: 0 ( 1 4 ( 0 0 \x83", 10, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(read(c.body), c.result);
    EXPECT_EQ(list().size(), c.objects);
    if (camera != nullptr) {
      EXPECT_TRUE(write("END.L2M"));
    }
  }
}

TEST_F(HostileFrameTest, MechaPathsLongerThanAPathHoldsGiveObjectsWithoutAMecha) {
  // A design copied as DEEP.FSC below folders six and seven levels of 40
  // characters deep: a name of 254 characters whose full path passes 259, and
  // a full path of more than 300 characters. (A name whose base name is found
  // in the search folders would be found there.)
  std::filesystem::path host = platform::toHostPath(l1MechaDir);
  std::string relative;
  std::vector<std::string> names;
  for (int level = 1; level <= 7; ++level) {
    relative += std::string(40, static_cast<char>('a' + level)) + "\\";
    if (level < 6) continue;
    std::filesystem::create_directories(platform::toHostPath(l1MechaDir + relative));
    std::filesystem::copy_file(host / "ARM.FSC", platform::toHostPath(l1MechaDir + relative + "DEEP.FSC"));
    names.push_back(relative + "DEEP.FSC");
  }
  ASSERT_EQ(names[0].size(), 254u);
  ASSERT_GT(l1MechaDir.size() + names[0].size(), platform::kMaxPath);
  ASSERT_GE(l1MechaDir.size() + names[1].size(), 300u);
  names.push_back(l1MechaDir + names[1]);
  names.push_back(std::string(300, 'r') + ".FSC");

  const std::string head = "Frame: 0 10\r\n" + std::string(kCameraAndTarget);
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    ASSERT_EQ(read(head + "Motion: 0 Mechanic: " + name + " Bezier: ( 0 0 0 )\r\n"), 10);
    ASSERT_EQ(list().size(), 1u);
    EXPECT_FALSE(list()[0]->mecha);
    EXPECT_TRUE(write("LONG.L2M"));
  }
  EXPECT_EQ(store.mechas.size(), 0u);
}

TEST_F(HostileFrameTest, AMotionNaming500DistinctMechasLoadsAndWritesEachOfThem) {
  constexpr int kMechas = 500;
  const std::string arm = temp.read("L1\\mecha\\ARM.FSC");
  std::string blocks;
  for (int i = 0; i < kMechas; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "M%03d.FSC", i);
    temp.write(std::string("L1\\mecha\\") + name, arm);
    blocks += std::string("Motion: 0\r\n\tMechanic: ") + name +
              "\r\n\tFrame: 0 3\r\n\tBezier:\r\n\t\t( 0 0 0 ) ( 1 0 0 ) ( 2 0 0 ) ( 3 0 0 )\r\n";
  }
  ASSERT_EQ(read("Frame: 0 3\r\n" + std::string(kCameraAndTarget) + blocks), 3);
  std::vector<Motion*> motions = list();
  ASSERT_EQ(motions.size(), static_cast<std::size_t>(kMechas));
  for (Motion* motion : motions) ASSERT_TRUE(motion->mecha);
  EXPECT_EQ(store.mechas.size(), static_cast<std::size_t>(kMechas));

  ASSERT_TRUE(write("MANY.L2M"));
  const std::string file = temp.read("MANY.L2M");
  EXPECT_EQ(occurrences(file, "\tMechanic: "), static_cast<std::size_t>(kMechas) + 2);
  EXPECT_NE(file.find("\\M499\r\nLight:"), std::string::npos);
  EXPECT_NE(file.find("(: m499 :)\r\n#init \\d500[]={"), std::string::npos);
  EXPECT_NE(file.find(" obj     m000 }\r\n#endif\r\n"), std::string::npos);
}

TEST_F(HostileFrameTest, MoreObjectsOrLargerMechaCopiesThanAFileMayHoldMakeItUnusable) {
  std::string still;
  for (int i = 0; i < kMaxFrameObjects; ++i) still += "Motion: 0 Mechanic: NONE Bezier: ( 0 0 0 )\r\n";
  const std::string head = "Frame: 0 10\r\n" + std::string(kCameraAndTarget);
  EXPECT_EQ(read(head + still), 10);
  EXPECT_EQ(list().size(), static_cast<std::size_t>(kMaxFrameObjects));
  EXPECT_EQ(read(head + still + "Motion: 0 Mechanic: NONE Bezier: ( 0 0 0 )\r\n"), -1);
  EXPECT_EQ(objects, nullptr);
  EXPECT_EQ(camera, nullptr);

  // A shape of 100,000 vertices named as the mecha: each object holds its own
  // copy, and forty of them pass the bound.
  std::string shape = "obj suf big { prim poly (";
  for (int i = 0; i < 100000; ++i) shape += " " + std::to_string(i) + " 0 0";
  temp.write("L1\\mecha\\BIG.SUF", shape + " ) }\r\n");
  const std::string big = "Motion: 0 Mechanic: BIG.SUF Bezier: ( 0 0 0 )\r\n";
  std::string blocks;
  for (int i = 0; i < 39; ++i) blocks += big;
  static_assert(39 * 100002LL <= kMaxSceneVertices && 40 * 100002LL > kMaxSceneVertices);
  EXPECT_EQ(read(head + blocks), 10);
  EXPECT_EQ(list().size(), 39u);
  EXPECT_EQ(read(head + blocks + big), -1);
  EXPECT_EQ(objects, nullptr);
}

TEST_F(HostileFrameTest, MechaCopiesPastTheMemoryBudgetMakeTheFileUnusable) {
  const std::string head = "Frame: 0 10\r\n" + std::string(kCameraAndTarget);
  const std::string robo = "Motion: 0 Mechanic: ROBO.FSC Bezier: ( 0 0 0 )\r\n";
  auto readAfresh = [&](int objectCount) {
    store.mechas.clear();
    store.shapes.clear();
    std::string blocks;
    for (int i = 0; i < objectCount; ++i) blocks += robo;
    return read(head + blocks);
  };
  ASSERT_EQ(readAfresh(3), 10);
  const long long needed = store.memory.used();
  ASSERT_EQ(list().size(), 3u);
  const long long copy = list()[0]->mecha->copyBytes();
  ASSERT_EQ(readAfresh(4), 10);
  // The designs are read once; each object adds the copy it holds.
  EXPECT_EQ(store.memory.used(), needed + copy);

  store.memory.setLimit(needed);
  EXPECT_EQ(readAfresh(3), 10);
  EXPECT_FALSE(store.memory.refused());
  EXPECT_EQ(readAfresh(4), -1);
  EXPECT_TRUE(store.memory.refused());
  EXPECT_EQ(objects, nullptr);
  EXPECT_EQ(camera, nullptr);
  // The copy is refused before it is made: the budget never passes its bound.
  EXPECT_EQ(store.memory.used(), needed);
}

}  // namespace
