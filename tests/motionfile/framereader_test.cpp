// The L1 frame-file reader: the header and its light, unusable files, the
// camera and target, frame ranges, mecha names, control polygons, the four key
// lists in their every entry form, keywords in any case, malformed blocks that
// end the list, and over-long tokens.
#include "motionfile/framereader.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "mecha/parameter.h"
#include "platform/sjis.h"
#include "tests/motionfile/scenefixture.h"
#include "tests/support/framefiles.h"
#include "tests/support/vec3dnear.h"

namespace {

// Allows for rounding when a stored distance, kept as a fraction of the path's length, is compared
// with one computed here, such as 1500 / 3000 = 0.5.
constexpr double kTolerance = 1e-9;
constexpr double kPi = 3.14159265358979323846;

// A straight path of one segment along x, 3000 long.
const char* const kStraightPath = "\tBezier:\r\n\t\t( 0 0 0 ) ( 1000 0 0 ) ( 2000 0 0 ) ( 3000 0 0 )\r\n";

// Writes frame text to a file, reads it through ReadFrameFile and keeps the resulting scene for
// the checks. Each read replaces the scene of the one before, so pointers and references taken
// from an earlier read must not be used after the next.
class FrameReaderTest : public SceneTest {
 protected:
  // The scene goes before the base fixture is torn down. Left to the member destructors it would
  // still exist during SceneTest::TearDown, because gtest destroys the fixture only after TearDown
  // returns.
  void TearDown() override {
    scene.reset();
    SceneTest::TearDown();
  }

  // Reads a frame file whose header is "Frame:" with the range, then header,
  // the camera and target blocks and then blocks.
  std::int32_t read(std::string_view blocks, std::string_view header = "", std::string_view range = "0 10") {
    // The header text lands between the "Frame:" line and the camera, so it is read as header
    // entries, while blocks follow the target. With the default range of 0 to 10, a key at frame 5
    // is found at time 0.5, the number many tests look up.
    std::string body = "Frame: " + std::string(range) + "\r\n" + std::string(header) + kCameraAndTarget +
                       std::string(blocks);
    return readText(body);
  }

  // Reads the frame file of body; objects, camera, light and view settings
  // then show what the scene read holds.
  std::int32_t readText(std::string_view body) {
    // The scene is moved into the fixture before pointers into it are taken. When the file is
    // refused there is no scene: objects and camera become null, light and viewSettings go back to
    // their default values, and only the returned frame number tells the result.
    FrameFileResult read = ReadFrameFile(frameFile(body), l1Path(), conversionSettings(), store);
    scene = std::move(read.scene);
    objects = scene ? scene->objects() : nullptr;
    camera = scene ? &scene->camera() : nullptr;
    light = scene ? scene->light : Vec3d();
    viewSettings = scene ? scene->viewSettings : ScreenInfo();
    return read.lastFrame;
  }

  // Follows the next pointers from the head, so the vector has the order of the linked list. Tests
  // index it by the position of a block in the file. It is empty when no scene was read.
  std::vector<Motion*> list() const {
    std::vector<Motion*> motions;
    for (Motion* o = objects; o != nullptr; o = o->next) motions.push_back(o);
    return motions;
  }

  // The only object read; fails the test when there is not exactly one.
  Motion& only() {
    // A gtest ASSERT cannot be used in a function that returns a value, so the failure is recorded
    // with ADD_FAILURE and a static placeholder motion is returned. The caller then has a valid
    // reference to go on with instead of one into an empty vector.
    std::vector<Motion*> motions = list();
    if (motions.size() != 1) {
      ADD_FAILURE() << "objects read: " << motions.size();
      static Ref<Motion> none = makeRef<Motion>(nullptr, 0, 0, nullptr);
      return *none;
    }
    return *motions[0];
  }

  // Owns what objects and camera point into; light and viewSettings are copies and do not depend
  // on it.
  std::optional<Scene> scene;
  Motion* objects = nullptr;
  CameraMotion* camera = nullptr;
  Vec3d light;
  ScreenInfo viewSettings;
};

TEST_F(FrameReaderTest, LightIsTheUnitVectorOfTheHeaderEntryAndOnlyAVectorOfNoLengthKeepsTheDefault) {
  // The default direction in unit length: 3² + 2² + 4² = 29. The other expectations follow the
  // same way, for instance ( 3 0 -4 ) has length 5 and gives ( 0.6 0 -0.8 ). The entry with 1e300
  // needs care in the reader, since squaring it directly overflows a double.
  const Vec3d standard = Vec3d{-3.0, -2.0, -4.0} / std::sqrt(29.0);
  struct Case {
    const char* header;
    Vec3d light;
  } cases[] = {
      {"", standard},
      {"Light: ( 0 0 0 )\r\n", standard},
      {"Light: ( 0 -0 0 )\r\n", standard},
      {"Light: ( 0 0 10 )\r\n", {0.0, 0.0, 1.0}},
      {"Light: ( 3 0 -4 )\r\n", {0.6, 0.0, -0.8}},
      {"LIGHT: ( 0 -2 0 )\r\n", {0.0, -1.0, 0.0}},
      // Far below the geometry's vanishing threshold, yet not zero.
      {"Light: ( 0.000001 0 0 )\r\n", {1.0, 0.0, 0.0}},
      {"Light: ( 1e300 0 1e300 )\r\n", {std::sqrt(0.5), 0.0, std::sqrt(0.5)}},
      // Not a vector: the light stays, the token after "Light:" is passed over.
      {"Light: 5 Light: ( 0 0 1 )\r\n", {0.0, 0.0, 1.0}},
      {"Light: 5\r\n", standard},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    // The header range ends at 10, so a return of 10 shows that an odd light entry does not make
    // the file unusable.
    ASSERT_EQ(read("", c.header), 10);
    expectNear(light, c.light);
  }
}

TEST_F(FrameReaderTest, UnusableFilesGiveMinusOneAndNothingElse) {
  // Covers a wrong first keyword, a reversed or negative range, a header with no block after it,
  // and camera or target blocks that are absent or malformed. A fault in these two blocks refuses
  // the whole file, whereas one in a later block only ends the list of objects.
  const char* const cases[] = {
      "Frames: 0 10\r\n",
      "Motion: 0\r\n",
      "Frame: 5 4\r\n",
      "Frame: -1 4\r\n",
      "Frame: 0 10\r\nLight: ( 0 0 1 )\r\nMechanic: ROBO\r\n",  // ends before "Motion:"
      "Frame: 0 10\r\nInfo: GridFlag: 1\r\n",
      "Frame: 0 10\r\nMotion: 0 Mechanic: CAMERA Bezier: ( 0 0 0 )\r\n",  // no target
      "Frame: 0 10\r\nMotion: 0 Bezier: ( 0 0 0 )\r\n",
      "Frame: 0 10\r\nMotion: 0 Mechanic: CAMERA Frame: 3 2 Bezier: ( 0 0 0 )\r\n",
      "Frame: 0 10\r\nMotion: 0 Mechanic: CAMERA Bezier: ( 0 0 0 )\r\nMotion: 0 Mechanic: TARGET Bezier: 0 0 0\r\n",
  };
  temp.write("EMPTY.FRM", "");
  std::vector<std::string> files = {temp.file("EMPTY.FRM"), temp.file("MISSING.FRM")};
  // The growing size of the vector gives each file its own name, starting with F2.FRM after the
  // two entries already there. The names must differ because all files are written before the
  // first one is read; a shared name would leave only the last body to test.
  for (const char* body : cases) files.push_back(frameFile(body, "F" + std::to_string(files.size()) + ".FRM"));
  for (const std::string& file : files) {
    // Takes the folder's path off the front to get the name temp.read expects, so that a failure
    // shows the text of the file concerned.
    SCOPED_TRACE(platform::toUtf8(temp.read(file.substr(temp.path().size()))));
    FrameFileResult read = ReadFrameFile(file, l1Path(), conversionSettings(), store);
    EXPECT_EQ(read.lastFrame, -1);
    EXPECT_FALSE(read.scene.has_value());
  }
}

TEST_F(FrameReaderTest, CameraAndTargetAloneGiveAnEmptyListAndTheHeaderIsPassedOverToThem) {
  // The unknown entry with its number and the "Mechanic:" list have to be skipped without losing
  // the place, or the "Info:" values and the camera after them would not be read.
  ASSERT_EQ(read("", "Mechanic:\r\n\tROBO\r\n\tUNKNOWN: 12\r\nInfo:\r\n\tGridFlag: 1\r\n\tDisplayScale: 0.5\r\n",
                 "3 40"),
            40);
  EXPECT_EQ(objects, nullptr);
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(camera->target, nullptr);
  EXPECT_EQ(camera->firstFrame, 3);
  EXPECT_EQ(camera->lastFrame, 40);
  EXPECT_EQ(camera->data, nullptr);
  EXPECT_EQ(camera->target->data, nullptr);
  expectNear(camera->position, {1000.0, 0.0, 0.0});
  expectNear(camera->target->position, {0.0, 0.0, 0.0});
  EXPECT_FALSE(camera->mecha);
  EXPECT_DOUBLE_EQ(camera->eyeAngle, kPi / 3.0);
  // Compares the whole presence mask, so a flag set for a view setting that the header does not
  // give would fail here as well.
  EXPECT_EQ(viewSettings.presence, ScreenInfo::kGridFlag | ScreenInfo::kDisplayScale);
  EXPECT_EQ(viewSettings.GridFlag, 1);
  EXPECT_DOUBLE_EQ(viewSettings.DisplayScale, 0.5);
}

TEST_F(FrameReaderTest, BlocksTakeTheHeaderRangeUnlessTheyGiveTheirOwn) {
  // The return value is the last frame of the header, 5, even though the second block runs on to
  // 20. A range of one frame, 7 to 7, is accepted; only an end before the start is refused.
  ASSERT_EQ(read("Motion: 0 Mechanic: NONE Bezier: ( 1 2 3 )\r\n"
                 "Motion: 0 Mechanic: NONE Frame: 10 20 Bezier: ( 1 2 3 )\r\n"
                 "Motion: 0 Mechanic: NONE Frame: 7 7 Bezier: ( 1 2 3 )\r\n",
                 "", "0 5"),
            5);
  std::vector<Motion*> motions = list();
  ASSERT_EQ(motions.size(), 3u);
  EXPECT_EQ(motions[0]->firstFrame, 0);
  EXPECT_EQ(motions[0]->lastFrame, 5);
  EXPECT_EQ(motions[1]->firstFrame, 10);
  EXPECT_EQ(motions[1]->lastFrame, 20);
  EXPECT_EQ(motions[2]->firstFrame, 7);
  EXPECT_EQ(motions[2]->lastFrame, 7);
}

TEST_F(FrameReaderTest, FrameNumbersUseTheWhole32BitRangeAndLargerOnesAreHeldAtItsTop) {
  EXPECT_EQ(read("", "", "2147483600 2147483647"), INT32_MAX);
  EXPECT_EQ(camera->firstFrame, 2147483600);
  // This number is too large even for 64 bits, while the 88888888888 below fits in 64 bits but not
  // in 32. The two take different ways to overflow and both must end at INT32_MAX rather than wrap
  // round to a negative frame, which would make the range unusable.
  EXPECT_EQ(read("", "", "0 99999999999999999999"), INT32_MAX);
  EXPECT_EQ(read("Motion: 0 Mechanic: NONE Frame: 0 88888888888 Bezier: ( 0 0 0 )\r\n"), 10);
  EXPECT_EQ(only().lastFrame, INT32_MAX);
}

TEST_F(FrameReaderTest, MechaNamesLoadTheirOwnCopiesAndTheNamesOfNoneGiveNone) {
  // Besides the words for no mecha, the list holds a file that does not exist and a name longer
  // than a token can be. These too leave the object in the list, just without a mecha.
  const std::string noneNames[] = {platform::sjis("なし"), "none", "NONE", "camera", "Target", "MISSING.FSC",
                                   std::string(300, 'A') + ".FSC"};
  for (const std::string& name : noneNames) {
    SCOPED_TRACE(name);
    ASSERT_EQ(read("Motion: 0 Mechanic: " + name + " Bezier: ( 0 0 0 )\r\n"), 10);
    EXPECT_FALSE(only().mecha);
  }
  // Checked after the whole loop: none of the names, not even that of the absent file, may have
  // left an event in the script.
  EXPECT_TRUE(script.events().empty()) << script.transcript();

  // The first two blocks name the same file in different case, which must lead to one entry in the
  // store but to two separate mechas in the scene.
  ASSERT_EQ(read("Motion: 0 Mechanic: ROBO.FSC Bezier: ( 0 0 0 )\r\n"
                 "Motion: 0 Mechanic: robo.fsc Bezier: ( 0 0 0 )\r\n"
                 "Motion: 0 Mechanic: vehicles\\CAR.FSC Bezier: ( 0 0 0 )\r\n"),
            10);
  std::vector<Motion*> motions = list();
  ASSERT_EQ(motions.size(), 3u);
  ASSERT_TRUE(motions[0]->mecha && motions[1]->mecha && motions[2]->mecha);
  EXPECT_NE(motions[0]->mecha.get(), motions[1]->mecha.get());
  EXPECT_EQ(motions[0]->mecha->fileName(), motions[1]->mecha->fileName());
  EXPECT_EQ(motions[0]->mecha->fileName(), l1MechaDir + "ROBO.FSC");
  EXPECT_EQ(motions[2]->mecha->fileName(), l1MechaDir + "vehicles\\CAR.FSC");
  EXPECT_EQ(motions[0]->objectName(), "robo");
  EXPECT_TRUE(motions[0]->mecha->hasUnits());
  EXPECT_FALSE(motions[2]->mecha->hasUnits());
  // The store finds one and the same mecha under either spelling. The check after it shows that
  // the motion does not share that mecha but holds a copy, so a change to one object's mecha
  // cannot reach the store or another object.
  EXPECT_EQ(store.mechas.find(l1MechaDir + "ROBO.FSC"), store.mechas.find(l1MechaDir + "robo.fsc"));
  EXPECT_NE(store.mechas.find(l1MechaDir + "ROBO.FSC"), motions[0]->mecha.get());
}

TEST_F(FrameReaderTest, MechaNamesFoundThroughTheL2MechaFolderAfterTheCallersPath) {
  // The file is written to the L2 folder alone, so the search along l1Path() has to fail before
  // MechaDir is used. The file name checked below tells which folder it came from.
  temp.write("L2\\mecha\\ONLYL2.SUF", "obj suf box {\r\n  prim poly ( 0 0 0  10 0 0  0 10 0 )\r\n}\r\n");
  ASSERT_EQ(read("Motion: 0 Mechanic: ONLYL2.SUF Bezier: ( 0 0 0 )\r\n"), 10);
  ASSERT_TRUE(only().mecha);
  EXPECT_EQ(only().mecha->fileName(), settings.MechaDir + "ONLYL2.SUF");
}

TEST_F(FrameReaderTest, ControlPolygonsMakeWholeSegmentsAndMirrorTheLastHandle) {
  // One point: the motion stands still there.
  ASSERT_EQ(read("Motion: 0 Mechanic: NONE Bezier: ( 5 6 7 )\r\n"), 10);
  EXPECT_EQ(only().data, nullptr);
  expectNear(only().position, {5.0, 6.0, 7.0});

  // A path of n segments needs 3n + 1 points, and points beyond the last whole segment are
  // dropped: 4, 5 and 6 points all give one segment, and 7 give two.
  struct Case {
    const char* polygon;
    int segments;
  } cases[] = {
      {"( 0 0 0 ) ( 10 0 0 ) ( 20 0 0 ) ( 30 0 0 )", 1},
      {"( 0 0 0 ) ( 10 0 0 ) ( 20 0 0 ) ( 30 0 0 ) ( 40 0 0 )", 1},
      {"( 0 0 0 ) ( 10 0 0 ) ( 20 0 0 ) ( 30 0 0 ) ( 40 0 0 ) ( 50 5 0 )", 1},
      {"( 0 0 0 ) ( 10 0 0 ) ( 20 0 0 ) ( 30 0 0 ) ( 40 0 0 ) ( 50 5 0 ) ( 60 0 0 )", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.polygon);
    // A trailing group cut short leaves its stray keyword current: the list still reads.
    ASSERT_EQ(read(std::string("Motion: 0 Mechanic: NONE Bezier: ") + c.polygon +
                   "\r\n\tScale:\r\n\t\t5 ( 2 2 2 )\r\n"),
              10);
    Motion& motion = only();
    ASSERT_NE(motion.data, nullptr);
    const Bezier& path = motion.data->path();
    ASSERT_EQ(path.segmentCount(), c.segments);
    auto points = path.points();
    int n = c.segments;
    // The handle after the end point is the one before it mirrored in that point. With one segment
    // it is 2 * 30 - 20 = 40 on x; with two it is 2 * ( 60 0 0 ) - ( 50 5 0 ) = ( 70 -5 0 ).
    expectNear(points[3 * n + 1], 2.0 * points[3 * n] - points[3 * n - 1]);
    EXPECT_TRUE(path.lengthsValid());
    // The key at frame 5 and the two default keys at the ends. A count of 2 would mean that the
    // leftover points had kept the "Scale:" list from being read.
    EXPECT_EQ(motion.data->scaleTrack().count(), 3);
  }
}

TEST_F(FrameReaderTest, PositionEntriesInEveryForm) {
  // An entry is a frame, a distance and a mode, and the mode decides what follows. Modes -1 and -2
  // take no more numbers and give automatic speeds, 0 takes one number for both sides, and 1 takes
  // an arriving and a leaving one. A -1 as speed means automatic under mode 1 only; under mode 0
  // it stays the number -1.
  struct Case {
    const char* entries;
    bool stored;
    double distance;  // along the 3000-long path
    double arriving;
    double leaving;
  } cases[] = {
      {"5 1500 -1 10 3000 -1", true, 1500, kAutomatic, kAutomatic},
      {"5 1500 0 0.5", true, 1500, 0.5, 0.5},
      {"5 1500 0 -1", true, 1500, -1.0, -1.0},
      {"5 750 1 -1 0.5", true, 750, kAutomatic, 0.5},
      {"5 750 1 0.25 -1", true, 750, 0.25, kAutomatic},
      {"5 750 1 0.25 2", true, 750, 0.25, 2.0},
      {"5 -300 -2 7 0 -1", true, -300, kAutomatic, kAutomatic},
      // A lone "-" continues the entry and counts as 0.
      {"5 - 0 -", true, 0, 0.0, 0.0},
      {"5 1500 1 0.5 x", true, 1500, 0.5, 0.0},
      // Not stored: the last entry of mode -1, an entry cut short, one outside the range.
      {"5 1500 -1", false, 0, 0, 0},
      {"5 1500 -1 Direction:", false, 0, 0, 0},
      {"5 1500", false, 0, 0, 0},
      {"5 1500 x 3", false, 0, 0, 0},
      {"5 1500 0", false, 0, 0, 0},
      {"5 1500 1 0.5", false, 0, 0, 0},
      {"20 1500 0 0.5", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    // The "Scale:" put after the entries gives the position list a keyword to stop at. It also
    // creates the case of a last entry with mode -1, which is dropped when a keyword follows it.
    ASSERT_EQ(read(std::string("Motion: 0 Mechanic: NONE Frame: 0 10\r\n") + kStraightPath + "\tPosition:\r\n\t\t" +
                   c.entries + "\r\n\tScale:\r\n"),
              10);
    const KeyPosition& track = only().data->positionTrack();
    int32_t key = track.findKey(0.5);
    if (!c.stored) {
      EXPECT_EQ(track.count(), 2);  // the default keys only
      continue;
    }
    ASSERT_GE(key, 0);
    double total = only().data->path().totalLength();
    // A key keeps three numbers in one vector: x is the distance as a fraction of the path's
    // length, y the arriving speed and z the leaving speed. A distance of 750 is stored as 0.25,
    // and -300 as -0.1, so it is not held at the start of the path.
    EXPECT_NEAR(track.value(key).x, c.distance / total, kTolerance);
    EXPECT_EQ(track.value(key).y, c.arriving);
    EXPECT_EQ(track.value(key).z, c.leaving);
  }
}

TEST_F(FrameReaderTest, PositionDistancesOfAStillMotionAreIgnored) {
  // A path of one point has no length to measure distances on. The position list must still be
  // read to its end, or the "Scale:" after it would be missed and the scale would not be 2.
  ASSERT_EQ(read("Motion: 0 Mechanic: NONE Bezier: ( 5 5 5 )\r\n\tPosition:\r\n\t\t5 100 0 1\r\n"
                 "\tScale:\r\n\t\t0 ( 2 2 2 )\r\n"),
            10);
  EXPECT_EQ(only().data, nullptr);
  expectNear(only().position, {5.0, 5.0, 5.0});
  expectNear(only().scale, {2.0, 2.0, 2.0});
}

TEST_F(FrameReaderTest, DirectionEntriesWithAndWithoutForward) {
  struct Case {
    const char* entry;
    bool stored;
    int32_t mode;
  } cases[] = {
      {"25 ( 0 90 0 ) 0 Forward", true, MotionData::kForward},
      {"25 ( 0 90 0 ) 0 forward", true, MotionData::kForward},
      {"25 ( 0 90 0 ) 0", true, MotionData::kFixed},
      {"25 ( 0 90 0 ) 7 Scale: 0 ( 1 1 1 )", true, MotionData::kFixed},
      {"25 ( 0 90 0 ) -1 Forward", false, 0},
      {"25 0 90 0 0", false, 0},
      {"25 ( 0 90 0 ) 0 Forward\r\n", false, 0},  // the file ends after "Forward"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    std::string block = std::string("Motion: 0 Mechanic: NONE Frame: 0 100\r\n") + kStraightPath +
                        "\tDirection:\r\n\t\t0 ( 0 0 0 ) 0\r\n\t\t" + c.entry;
    // Entries without a line end of their own get another block after them, so that tokens follow
    // the last entry. The added block has no "Bezier:" and is therefore not taken into the list,
    // which keeps only() at one object. The case ending in a line break gets nothing added, to
    // test the end of the file right after "Forward".
    if (std::string_view(c.entry).find("\r\n") == std::string_view::npos) block += "\r\nMotion: 0 Mechanic: NONE";
    ASSERT_EQ(read(block), 10);
    const KeyVector& track = only().data->directionTrack();
    EXPECT_EQ(track.mode(track.findKey(0.0)), MotionData::kFixed);
    // Frame 25 of the block's own range, 0 to 100, is time 0.25; the header's range of 0 to 10
    // plays no part.
    int32_t key = track.findKey(0.25);
    if (!c.stored) {
      EXPECT_EQ(key, -1);
      continue;
    }
    ASSERT_GE(key, 0);
    EXPECT_EQ(track.mode(key), c.mode);
    expectNear(track.value(key), {0.0, kPi / 2.0, 0.0});
    // On a straight path a "Forward" key carries its orientation on to the next key.
    if (c.mode == MotionData::kForward) expectNear(track.value(track.count() - 1), {0.0, kPi / 2.0, 0.0}, 1e-6);
  }
}

TEST_F(FrameReaderTest, ScaleAndParameterListsAndTheLastKeyOfAStillMotionWins) {
  ASSERT_EQ(read("Motion: 0 Mechanic: ROBO.FSC\r\n" + std::string(kStraightPath) +
                 "\tScale:\r\n\t\t5 ( 2 3 4 )\r\n"
                 "\tParameter:\r\n\t\t5 ( 1 4 ( 0 0 100 ) ( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) ( 90 0 0 ) )\r\n"
                 "Motion: 0 Mechanic: vehicles\\CAR.FSC Bezier: ( 0 0 0 )\r\n"
                 "\tDirection: 0 ( 0 0 10 ) 0 3 ( 0 0 20 ) 0\r\n\tScale: 0 ( 2 2 2 ) 4 ( 3 3 3 )\r\n"
                 "\tParameter: 0 ( 1 1 ( 0 0 100 ) ( 0 0 0 ) )\r\n"),
            10);
  std::vector<Motion*> motions = list();
  ASSERT_EQ(motions.size(), 2u);
  Motion& robo = *motions[0];
  const KeyVector& scales = robo.data->scaleTrack();
  ASSERT_GE(scales.findKey(0.5), 0);
  expectNear(scales.value(scales.findKey(0.5)), {2.0, 3.0, 4.0});
  const KeyParameter& parameters = robo.data->parameterTrack();
  ASSERT_EQ(parameters.count(), 3);
  const Motion::Parameter& pose = parameters.value(parameters.findKey(0.5));
  EXPECT_EQ(pose.positionCount, 1);
  // One position and four angles make five entries. Positions are kept as written, so 100 stays
  // 100, while angles are turned from degrees into radians, so the 90 of the last entry becomes pi
  // / 2.
  ASSERT_EQ(pose.count, 5);
  expectNear(pose.entries[0], {0.0, 0.0, 100.0});
  expectNear(pose.entries[4], {kPi / 2.0, 0.0, 0.0});
  // The keys at 0 and 1 carry the mecha's own default pose.
  EXPECT_EQ(parameters.value(0).count, robo.mecha->defaultParameter().count);

  Motion& car = *motions[1];
  EXPECT_EQ(car.data, nullptr);
  // Without path data there are no tracks, so each direction key overwrites the one before and the
  // frame 3 key, 20 degrees, is what remains.
  expectNear(car.direction, {0.0, 0.0, 20.0 * kPi / 180.0});
  expectNear(car.scale, {3.0, 3.0, 3.0});
  EXPECT_EQ(car.parameter.count, 0);  // no units: parameter keys are ignored
}

// Keys written out of order are read as the same keys in frame order; two at
// one frame keep the file's order (the later one wins), and a still motion
// keeps the last scale it reads.
TEST_F(FrameReaderTest, KeysOutOfOrderGiveTheTracksOfTheSameKeysInOrder) {
  // Reads one moving and one still object and flattens the result into four lists: the position,
  // scale and parameter tracks, each key led by its time, and the scale of the still object. Plain
  // numbers let two reads be compared although the second replaces the scene of the first.
  const auto tracks = [&](const std::string& position, const std::string& scale, const std::string& parameter) {
    EXPECT_EQ(read("Motion: 0 Mechanic: ROBO.FSC\r\n" + std::string(kStraightPath) + "\tPosition:\r\n" + position +
                   "\tScale:\r\n" + scale + "\tParameter:\r\n" + parameter +
                   "Motion: 0 Mechanic: vehicles\\CAR.FSC Bezier: ( 0 0 0 )\r\n\tScale:\r\n" + scale),
              10);
    std::vector<Motion*> motions = list();
    std::vector<std::vector<double>> numbers(4);
    if (motions.size() != 2) {
      ADD_FAILURE() << "objects read: " << motions.size();
      return numbers;
    }
    const MotionData& data = *motions[0]->data;
    for (int32_t i = 0; i < data.positionTrack().count(); ++i) {
      const Vec3d& key = data.positionTrack().value(i);
      numbers[0].insert(numbers[0].end(), {data.positionTrack().time(i), key.x, key.y, key.z});
    }
    for (int32_t i = 0; i < data.scaleTrack().count(); ++i) {
      const Vec3d& key = data.scaleTrack().value(i);
      numbers[1].insert(numbers[1].end(), {data.scaleTrack().time(i), key.x, key.y, key.z});
    }
    for (int32_t i = 0; i < data.parameterTrack().count(); ++i) {
      const Motion::Parameter& key = data.parameterTrack().value(i);
      numbers[2].push_back(data.parameterTrack().time(i));
      for (int32_t e = 0; e < key.count; ++e) numbers[2].insert(numbers[2].end(), {key.entries[e].x, key.entries[e].z});
    }
    const Vec3d& still = motions[1]->scale;
    numbers[3] = {still.x, still.y, still.z};
    return numbers;
  };
  // Puts the angle into x of the fourth group, one of the two components that are compared, so
  // every key can be told from the others, including the two at frame 5.
  const auto parameterKey = [](int frame, int angle) {
    return "\t\t" + std::to_string(frame) + " ( 1 4 ( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) ( " + std::to_string(angle) +
           " 0 0 ) ( 0 0 0 ) )\r\n";
  };
  // (A list's last entry of mode -1 is followed by its next keyword, where it
  // ends unread; both lists end alike.)
  const auto inOrder = tracks("\t\t0 0 -1\r\n\t\t6 50 1 -1 2\r\n\t\t6 60 -1\r\n\t\t10 100 0 2\r\n",
                              "\t\t2 ( 1 1 1 )\r\n\t\t4 ( 2 2 2 )\r\n\t\t4 ( 3 3 3 )\r\n\t\t9 ( 4 4 4 )\r\n",
                              parameterKey(1, 10) + parameterKey(5, 20) + parameterKey(5, 30) + parameterKey(8, 40));
  // The sort has to be stable. The position keys come as 6 (50), 0, 6 (60), 10 and must end as 0,
  // 6 (50), 6 (60), 10; if the two keys at frame 6 changed places, the comparison would fail.
  const auto outOfOrder = tracks("\t\t6 50 1 -1 2\r\n\t\t0 0 -1\r\n\t\t6 60 -1\r\n\t\t10 100 0 2\r\n",
                                 "\t\t9 ( 4 4 4 )\r\n\t\t4 ( 2 2 2 )\r\n\t\t2 ( 1 1 1 )\r\n\t\t4 ( 3 3 3 )\r\n",
                                 parameterKey(8, 40) + parameterKey(5, 20) + parameterKey(1, 10) + parameterKey(5, 30));
  EXPECT_EQ(outOfOrder[0], inOrder[0]);
  EXPECT_EQ(outOfOrder[1], inOrder[1]);
  EXPECT_EQ(outOfOrder[2], inOrder[2]);
  // Two empty tracks would also compare equal, so this makes sure that keys were read at all.
  EXPECT_FALSE(inOrder[1].empty());
  // The still motion takes its scales as they come: the last one read.
  EXPECT_EQ(inOrder[3], (std::vector<double>{4.0, 4.0, 4.0}));
  EXPECT_EQ(outOfOrder[3], (std::vector<double>{3.0, 3.0, 3.0}));
}

// A parameter key may hold up to MechanicParameter::kMaxEntries entries; one
// more, in any block, makes the file unusable and says why.
TEST_F(FrameReaderTest, AParameterKeyOfTooManyEntriesMakesTheFileUnusable) {
  constexpr int kMax = MechanicParameter::kMaxEntries;
  // The two leading numbers are 0 whatever the number of groups, so the size of the pose comes
  // from the groups written. With no positions announced, every group is an angle and its 90 turns
  // into pi / 2.
  const auto key = [](int entries) {
    std::string text = "\tParameter:\r\n\t\t5 ( 0 0";
    for (int i = 0; i < entries; ++i) text += " ( 0 0 90 )";
    return text + " )\r\n";
  };
  const std::string robo = "Motion: 0 Mechanic: ROBO.FSC\r\n" + std::string(kStraightPath);
  ASSERT_EQ(read(robo + key(kMax)), 10);
  const KeyParameter& track = only().data->parameterTrack();
  const Motion::Parameter& pose = track.value(track.findKey(0.5));
  ASSERT_EQ(pose.count, kMax);
  expectNear(pose.entries[kMax - 1], {0.0, 0.0, kPi / 2.0});
  // Ends the scene that track and pose refer into; neither may be used below.
  scene.reset();

  // The second text has a good block first and then the oversized key in a block without a mecha.
  // Unlike other malformed blocks, which keep the objects before them, this one refuses the whole
  // file.
  for (const std::string& blocks :
       {robo + key(kMax + 1), robo + key(1) + "Motion: 0 Mechanic: NONE\r\n" + kStraightPath + key(kMax + 1)}) {
    // Calls ReadFrameFile itself, because readText passes on the last frame only and the refusal
    // flags would be lost.
    FrameFileResult result = ReadFrameFile(frameFile("Frame: 0 10\r\n" + std::string(kCameraAndTarget) + blocks),
                                           l1Path(), conversionSettings(), store);
    EXPECT_EQ(result.lastFrame, -1);
    EXPECT_FALSE(result.scene);
    EXPECT_TRUE(result.parameterRefused);
    EXPECT_FALSE(result.memoryRefused);
  }
  // The camera's block is read by the same rule.
  std::string camera = kCameraAndTarget;
  // Puts the list at the end of the camera's block, right before the target's. The text searched
  // for must match kCameraAndTarget exactly: if it is not found, insert throws std::out_of_range.
  camera.insert(camera.find("Motion: 0\r\n\tMechanic: TARGET"), key(kMax + 1));
  FrameFileResult result = ReadFrameFile(frameFile("Frame: 0 10\r\n" + camera), l1Path(), conversionSettings(), store);
  EXPECT_FALSE(result.scene);
  EXPECT_TRUE(result.parameterRefused);
}

TEST_F(FrameReaderTest, KeywordsAreRecognisedInAnyCase) {
  ASSERT_EQ(readText("frame: 0 10\r\nlight: ( 0 0 1 )\r\n"
                     "motion: 0 mechanic: camera bezier: ( 0 0 0 )\r\n"
                     "MOTION: 0 MECHANIC: TARGET BEZIER: ( 1 0 0 )\r\n"
                     "mOtIoN: 0 MeChAnIc: none fRaMe: 2 8 BeZiEr: ( 0 0 0 ) ( 1000 0 0 ) ( 2000 0 0 ) ( 3000 0 0 )\r\n"
                     "position: 5 1500 0 1 direction: 5 ( 0 0 0 ) 0 FORWARD scale: 5 ( 2 2 2 )\r\n"),
            10);
  expectNear(light, {0.0, 0.0, 1.0});
  Motion& motion = only();
  EXPECT_EQ(motion.firstFrame, 2);
  ASSERT_NE(motion.data, nullptr);
  // The block's range is 2 to 8, so frame 5 is at (5 - 2) / 6 = 0.5.
  EXPECT_GE(motion.data->positionTrack().findKey(0.5), 0);
  int32_t direction = motion.data->directionTrack().findKey(0.5);
  ASSERT_GE(direction, 0);
  EXPECT_EQ(motion.data->directionTrack().mode(direction), MotionData::kForward);
  EXPECT_GE(motion.data->scaleTrack().findKey(0.5), 0);
}

TEST_F(FrameReaderTest, AMalformedLaterBlockEndsTheListAndKeepsTheObjectsBeforeIt) {
  const char* const malformed[] = {
      "Motion: 0 Bezier: ( 0 0 0 )",
      "Motion: 0 Mechanic: NONE Frame: 9 3 Bezier: ( 0 0 0 )",
      "Motion: 0 Mechanic: NONE Frame: -2 3 Bezier: ( 0 0 0 )",
      "Motion: 0 Mechanic: NONE Position: 0 0 -1",
      "Motion: 0 Mechanic: NONE Bezier: 0 0 0",
      // Lists out of order: the stray "Position:" ends the list of objects.
      "Motion: 0 Mechanic: NONE Bezier: ( 0 0 0 ) Scale: 0 ( 2 2 2 ) Position: 0 0 -1",
      "Frame: 0 4",
  };
  for (const char* block : malformed) {
    SCOPED_TRACE(block);
    // The block under test stands between two good ones. The third must not appear in the list,
    // which shows that reading stops at the fault and does not pick up again at the next
    // "Motion:".
    ASSERT_EQ(read("Motion: 0 Mechanic: NONE Bezier: ( 1 1 1 )\r\n" + std::string(block) +
                   "\r\nMotion: 0 Mechanic: NONE Bezier: ( 2 2 2 )\r\n"),
              10);
    expectNear(list().front()->position, {1.0, 1.0, 1.0});
    // In the case with "Scale:" the block is complete before the stray keyword, so its object
    // counts as well; in the others the faulty block adds none.
    size_t expected = std::string_view(block).find("Scale:") != std::string_view::npos ? 2u : 1u;
    EXPECT_EQ(list().size(), expected);
  }
}

TEST_F(FrameReaderTest, OverLongTokensAreCutAndMatchNothing) {
  const std::string longWord(300, 'x');
  const std::string longNumber = "1" + std::string(200, '0');
  // The long words begin with "Motion:", yet after the cut they must not pass for the keyword. In
  // the header that would start a block too early, and after the first object it would add a
  // second one, which only() would report.
  ASSERT_EQ(read("Motion: 0 Mechanic: NONE Bezier: ( " + longNumber + " 2 3 )\r\n" + "Motion:" + longWord +
                     " 0 Mechanic: NONE Bezier: ( 0 0 0 )\r\n",
                 "Light: ( 0 0 1 )\r\n" + longWord + "\r\nMotion:" + longWord + "\r\n"),
            10);
  // The number is taken from its first 127 digits.
  EXPECT_DOUBLE_EQ(only().position.x, 1e126);
  expectNear(light, {0.0, 0.0, 1.0});
}

TEST_F(FrameReaderTest, NumbersBeyondTheRangeOfADoubleCountAsZero) {
  // Such a number becomes 0, not infinity and not the largest double; frame numbers, by contrast,
  // are held at their top. In the position entry the arriving speed of -1e999 is therefore 0 and
  // not automatic, and the 0.5 after it is still read in its place.
  ASSERT_EQ(read(std::string("Motion: 0 Mechanic: NONE Frame: 0 10\r\n") + kStraightPath +
                 "\tPosition:\r\n\t\t5 1e999 1 -1e999 0.5\r\n\tScale:\r\n\t\t0 ( 1e999 2 -1e400 )\r\n"
                 "Motion: 0 Mechanic: NONE Bezier: ( 1e999 -1e999 3 )\r\n"),
            10);
  std::vector<Motion*> motions = list();
  ASSERT_EQ(motions.size(), 2u);
  const KeyPosition& track = motions[0]->data->positionTrack();
  int32_t key = track.findKey(0.5);
  ASSERT_GE(key, 0);
  EXPECT_EQ(track.value(key).x, 0.0);
  EXPECT_EQ(track.value(key).y, 0.0);
  EXPECT_EQ(track.value(key).z, 0.5);
  expectNear(motions[0]->data->scaleTrack().value(0), {0.0, 2.0, 0.0});
  expectNear(motions[1]->position, {0.0, 0.0, 3.0});
}

TEST_F(FrameReaderTest, ReadVectorStopsAtAParenthesisOrAToken) {
  struct Case {
    const char* text;
    Vec3d vector;
    const char* last;
  } cases[] = {
      {"( 1 2 3 ) next", {1, 2, 3}, ")"},
      {"( 1 2 ) next", {1, 2, 0}, ")"},
      {"( 1 x 3 ) next", {1, 0, 0}, "x"},
      {"( -1.5e2 .5 +3 ) next", {-150, 0.5, 3}, ")"},
      {"( 1 2 3 4 )", {1, 2, 3}, "4"},
      {"( 1", {1, 0, 0}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    temp.write("v.txt", c.text);
    TokenReader reader(temp.file("v.txt"));
    char token[kFrameTokenCapacity];
    // readVector starts from the token already in the buffer, so the "(" has to be read first. It
    // leaves the last token it read there, which is how a caller tells a closed vector from a
    // broken one: ")" when complete or short, "4" when a fourth number follows, and an empty
    // string at the end of the file.
    reader.nextToken(token, sizeof token);
    // Components that are not reached stay 0, so ( 1 2 ) gives ( 1 2 0 ), and a word in second
    // place leaves both y and z at 0.
    expectNear(readVector(reader, token, sizeof token), c.vector);
    EXPECT_STREQ(token, c.last);
  }
}

}  // namespace
