// The L2 motion-file writer: the exact header and body of small scenes, still
// and moving objects, position-entry forms, include lines, frame ranges at the
// ends of 32 bits, the body chosen by file name, the long "Mechanic:" list
// line, a read-back of the header, failed writes that keep an old file, and
// the threads and pools the body's rows are made on.
#include "motionfile/motionwriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "motionfile/frameblocks.h"
#include "motionfile/framereader.h"
#include "platform/sjis.h"
#include "platform/workerpool.h"
#include "tests/motionfile/scenefixture.h"
#include "tests/support/generatedscene.h"

namespace {

// The error number of a write with options, 0 when it was written.
int writeMotionFileWith(Scene& scene, const ConversionSettings& settings, std::string_view fileName,
                        const MotionWriteOptions& options) {
  return WriteMotionFile(scene, settings, fileName, options).errorNumber;
}

constexpr double kPi = 3.14159265358979323846;

// A cubic along the x axis whose four control points are evenly spaced, so the curve parameter is
// in proportion to the distance: with the default length, parameter 0.3 lies at x = 900 and 0.5 at
// 1500. The tests count on this when they give a key a parameter and expect a distance in the
// file.
std::unique_ptr<Bezier> straightPath(double length = 3000.0) {
  auto path = std::make_unique<Bezier>(Vec3d{0.0, 0.0, 0.0});
  path->appendSegment({length / 3, 0, 0}, {2 * length / 3, 0, 0}, {length, 0, 0});
  // The point after the segment's end carries on the line by the same third of the length, 4000
  // for a path of 3000.
  path->points()[4] = {4 * length / 3, 0, 0};
  return path;
}

// A path that goes nowhere: its four control points are one point. A motion made with it counts as
// moving, since it has a path, yet its position stays the same.
std::unique_ptr<Bezier> pointPath(const Vec3d& point) {
  auto path = std::make_unique<Bezier>(point);
  path->appendSegment(point, point, point);
  return path;
}

// FNV-1a of the bytes: a checksum to hold a file's bytes in a test.
std::uint64_t checksum(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  // The bytes are read as unsigned char, because a Shift-JIS byte above 0x7F held in a signed char
  // would be sign-extended and change the upper bits of the hash. The product wraps at 64 bits, as
  // the hash is defined. An empty string gives the starting value.
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// The number of times text occurs in file.
size_t occurrences(const std::string& file, const std::string& text) {
  size_t count = 0;
  // The search goes on after the whole match, so overlapping matches count once. The text must not
  // be empty: an empty one would match at the same place for ever.
  for (size_t at = file.find(text); at != std::string::npos; at = file.find(text, at + text.size())) ++count;
  return count;
}

// The bytes of file from the line starting with `first` up to and including the line starting with `last`.
std::string section(const std::string& file, const std::string& first, const std::string& last) {
  // Both markers are found wherever they first occur, and the search for the second begins behind
  // the first, so one marker may contain the other's text. A missing marker comes back as a text
  // such as "(no #if)", which a failed comparison then prints.
  size_t start = file.find(first);
  if (start == std::string::npos) return "(no " + first + ")";
  size_t end = file.find(last, start + first.size());
  if (end == std::string::npos) return "(no " + last + ")";
  // The end is the line break after the second marker, plus its two bytes. The section of "#if" to
  // "#endif" thus ends in "#endif\r\n", and the text given for the last line may be just its
  // beginning.
  return file.substr(start, file.find("\r\n", end) + 2 - start);
}

// Text with the sign of negative zeros dropped, where the sign depends only on
// how an angle came out of the arithmetic.
std::string withoutNegativeZeros(std::string text) {
  for (std::string zero : {"-0.000", "-0 "}) {
    // The sign becomes a blank instead of being removed, so columns keep their width and offsets
    // into the text stay valid. The search can resume at the same place because the text there no
    // longer matches.
    for (size_t at = text.find(zero); at != std::string::npos; at = text.find(zero, at)) text[at] = ' ';
  }
  return text;
}

// Builds a scene in memory and writes it to the temporary folder, so a test can compare the bytes.
// The members objects and camera point into scene; add and setCamera renew them whenever they
// change it. A test that assigns scene directly leaves both pointing at the old one and must go
// through scene itself.
class MotionWriterTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    newScene();
  }

  void TearDown() override {
    // The scene goes first, so that its motions and the mechas they refer to are let go while what
    // SceneTest set up still stands.
    scene.reset();
    SceneTest::TearDown();
  }

  // A scene without objects and with the still camera and target every test starts from.
  void newScene() {
    scene.reset();
    // Must be cleared before setCamera, which walks this list to carry the objects over; after the
    // reset it would point into the destroyed scene.
    objects = nullptr;
    setCamera(makeRef<Motion>(nullptr, 1, 10, nullptr), {1000, -500, 300}, makeRef<Motion>(nullptr, 1, 10, nullptr),
              {0, 0, 50});
  }

  // The scene's camera becomes one made from cameraMotion (at cameraPosition
  // when it stands still) looking at target; its objects stay.
  void setCamera(Ref<Motion> cameraMotion, const Vec3d& cameraPosition, Ref<Motion> target,
                 const Vec3d& targetPosition) {
    // A motion with a path takes its place from the path, so the position given here counts for a
    // still one alone. Callers pass {} for a moving target.
    if (!cameraMotion->data) cameraMotion->position = cameraPosition;
    if (!target->data) target->position = targetPosition;
    // References are taken before the scene is replaced, since emplace destroys the old scene
    // together with its hold on the objects. The list is also walked to its end before add links
    // the objects into the new scene, in the same order as before.
    std::vector<Ref<Motion>> kept;
    for (Motion* o = objects; o != nullptr; o = o->next) kept.push_back(Ref<Motion>::share(o));
    scene.emplace(*cameraMotion, std::move(target));
    camera = &scene->camera();
    objects = nullptr;
    for (Ref<Motion>& o : kept) add(std::move(o));
  }

  Motion& add(Ref<Motion> motion) {
    Motion& added = scene->add(std::move(motion));
    // The first object added turns an empty list into one with a head, so the pointer is read
    // again after each add.
    objects = scene->objects();
    return added;
  }

  // Writes the scene with the light of the test and viewSettings (none: an empty block).
  MotionWriteResult writeScene(std::string_view name, const ScreenInfo* viewSettings = nullptr,
                               const MotionWriteOptions& options = {}) {
    // Light and view settings are set anew for each write, so one scene can be written several
    // times with different settings and nothing stays from the write before. Success is not
    // checked here: tests of failing writes call this, the others call write.
    scene->light = light;
    scene->viewSettings = viewSettings != nullptr ? *viewSettings : ScreenInfo();
    return WriteMotionFile(*scene, conversionSettings(), temp.file(name), options);
  }

  // A sample mecha's copy pointed at its L2 file, as the conversion leaves it.
  Ref<Mechanic> convertedMecha(std::string_view l1Name, std::string_view l2Name) {
    Ref<Mechanic> mecha = sampleMecha(l1Name);
    // The writer names a mecha by its path below MechaDir, so a file put there as ROBO.L2P appears
    // as "ROBO.L2P" in the Mechanic and #include lines. A path outside that folder appears in
    // full, which the test of the cut list line uses.
    if (mecha) mecha->setFileName(settings.MechaDir + std::string(l2Name));
    return mecha;
  }

  // For writes that must succeed: checks that there is no error text either and returns the file's
  // bytes. The checks do not stop the test, so after a failure the bytes may be those of an older
  // file or none.
  std::string write(std::string_view name = "OUT.L2M", const ScreenInfo* viewSettings = nullptr) {
    MotionWriteResult written = writeScene(name, viewSettings);
    EXPECT_TRUE(written) << platform::toUtf8(written.error);
    EXPECT_EQ(written.error, "");
    return temp.read(name);
  }

  std::optional<Scene> scene;
  Motion* objects = nullptr;       // the scene's first object
  CameraMotion* camera = nullptr;  // the scene's camera
  // A unit vector, as 9 + 4 + 16 = 29. The file holds it times 100 in whole numbers: -3 / 5.385 =
  // -0.557 becomes -56, and the other two become -37 and -74, the numbers seen in the expected
  // texts.
  Vec3d light = Vec3d{-3.0, -2.0, -4.0} / std::sqrt(29.0);
};

TEST_F(MotionWriterTest, AStillCameraAndTargetWithoutObjectsGiveTheWholeFileExactly) {
  const std::string expected = std::string("/*\t\t\t\t\t\t\tZoetrix\r\n") +
                               "                                  Version 1.20\x83\xC1(:\r\n"
                               "Frame: 1 10\r\n"
                               "Mechanic:\r\n"
                               "Light: (  -56  -37  -74 )\r\n"
                               "Motion: 0\r\n"
                               "\tMechanic: CAMERA\r\n"
                               "\tBezier:\r\n"
                               "\t\t(  1000  -500   300 )\r\n"
                               "Motion: 0\r\n"
                               "\tMechanic: TARGET\r\n"
                               "\tBezier:\r\n"
                               "\t\t(     0     0    50 )\r\n"
                               ":)*/\r\n"
                               "#frame(fno, 1, 10)\r\n"
                               "fram\r\n"
                               "{\r\n"
                               "\tlight pal( rgb ( 1.00 1.00 1.00 )  -56  -37  -74)\r\n"
                               "\t{\tmov (  1000  -500   300 ) eye deg ( 60 ) }\r\n"
                               "\t{\tmov (     0     0    50 ) target }\r\n"
                               "}\r\n"
                               "#endframe\r\n";
  EXPECT_EQ(write("OUT.L2M"), expected);
  // A view-settings record without settings adds nothing.
  ScreenInfo empty;
  EXPECT_EQ(write("EMPTY.L2M", &empty), expected);

  // The presence bits decide what is written: with the grid bit alone set, the Info block has a
  // single line. The block stands between the light and the camera's motion.
  ScreenInfo some;
  some.presence = ScreenInfo::kGridFlag;
  some.GridFlag = 1;
  std::string withInfo = write("INFO.L2M", &some);
  EXPECT_NE(withInfo.find("Light: (  -56  -37  -74 )\r\nInfo:\r\n\tGridFlag: 1\r\nMotion: 0\r\n"), std::string::npos);
}

// A still object needs no table, so its values stand in its #if block. The rotation line appears
// once an angle is not zero and the scale line once a scale is not one, while the header lists
// both in each case. An object without a mecha is NONE in the header but has this Japanese name in
// the body.
TEST_F(MotionWriterTest, StillObjectsAreWrittenAsConstantsWithRotationAndScaleOnlyWhenNeeded) {
  const std::string none = platform::sjis("なし");
  struct Case {
    Vec3d direction;
    Vec3d scale;
    const char* block;
  } cases[] = {
      {{0, 0, 0}, {1, 1, 1}, "\t{\tmov (   100   200   300 )\r\n\t\t obj     %s }\r\n#endif\r\n"},
      {{0, 0, kPi / 2}, {1, 1, 1},
       "\t{\tmov (   100   200   300 )\r\n\t\trotz(  90.000 ) roty(   0.000 ) rotx(   0.000 )\r\n\t\t obj     %s }\r\n"
       "#endif\r\n"},
      {{0, 0, 0}, {1, 2, 1}, "\t{\tmov (   100   200   300 )\r\n\t\tscal ( 1.000 2.000 1.000 )\r\n\t\t obj     %s }\r\n#endif\r\n"},
      {{kPi / 4, 0, 0}, {0.5, 0.5, 0.5},
       "\t{\tmov (   100   200   300 )\r\n\t\trotz(   0.000 ) roty(   0.000 ) rotx(  45.000 )\r\n"
       "\t\tscal ( 0.500 0.500 0.500 )\r\n\t\t obj     %s }\r\n#endif\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.direction.x << " " << c.direction.z << " " << c.scale.y);
    newScene();
    Motion& still = add(makeRef<Motion>(nullptr, 0, 10, nullptr));
    still.position = {100, 200, 300};
    still.setDirectionKey(0, c.direction, MotionData::kFixed);
    still.setScaleKey(0, c.scale);
    std::string file = write();

    std::string block = c.block;
    block.replace(block.find("%s"), 2, none);
    // The range is half open: frames 0 to 10 are tested as 0 <= fno and fno < 11.
    EXPECT_EQ(section(file, "#if", "#endif"), "#if ( 0 <= fno && fno < 11)\r\n" + block);
    EXPECT_EQ(occurrences(file, "#init"), 0u);
    EXPECT_EQ(occurrences(file, "#do"), 0u);
    char header[400];
    // The header gives angles in whole degrees, the body to three decimals: kPi / 2 is 90 here and
    // 90.000 there. The Position entry stays empty because a still object has no path to place
    // keys on.
    std::snprintf(header, sizeof header,
                  "Motion: 0\r\n\tMechanic: NONE\r\n\tFrame: 0 10\r\n\tBezier:\r\n\t\t(   100   200   300 )\r\n"
                  "\tPosition:\r\n\tDirection:\r\n\t\t  0 ( %5.0f %5.0f %5.0f ) 0\r\n\tScale:\r\n"
                  "\t\t  0 ( %5.3f %5.3f %5.3f )\r\n:)*/\r\n",
                  c.direction.x * 180 / kPi, c.direction.y * 180 / kPi, c.direction.z * 180 / kPi, c.scale.x,
                  c.scale.y, c.scale.z);
    EXPECT_EQ(section(file, "Motion: 0\r\n\tMechanic: NONE", ":)*/"), header);
  }
}

// The pose has five entries: the first is written as it stands (60), the others are turned from
// radians to degrees (kPi / 2 gives 90). In the body they form one row of 5 * 3 = 15 numbers, and
// since the object does not move, the pose is read at the constant offset 0 rather than at an
// offset computed from the frame.
TEST_F(MotionWriterTest, AStillObjectWithUnitsGetsOneParameterRowAndAConstantPose) {
  Motion& robo = add(makeRef<Motion>(convertedMecha("ROBO.FSC", "ROBO.L2P"), 3, 8, nullptr));
  robo.position = {10, 20, 30};
  Motion::Parameter pose = robo.parameter;
  ASSERT_EQ(pose.count, 5);
  for (int i = 0; i < pose.count; ++i) pose.entries[i] = {};
  pose.entries[0] = {0, 0, 60};
  pose.entries[4] = {kPi / 2, 0, 0};
  robo.setParameterKey(3, pose);
  std::string file = write();

  EXPECT_NE(file.find("\tParameter:\r\n\t\t  3 ( 1 4 (    0    0   60 ) (    0    0    0 ) (    0    0    0 ) (    0    0"
                      "    0 ) (   90    0    0 ) )\r\n:)*/"),
            std::string::npos)
      << file;
  EXPECT_NE(file.find("#include \"ROBO.L2P\"\r\n#init \\p1[]={    0,    0,   60,  0.000,  0.000,  0.000,  0.000,  "
                      "0.000,  0.000,  0.000,  0.000,  0.000,  0.000,  0.000, 90.000}\\\r\n#frame"),
            std::string::npos)
      << file;
  EXPECT_EQ(section(file, "#if", "#endif"),
            "#if ( 3 <= fno && fno < 9)\r\n\t{\tmov (    10    20    30 )\r\n\t\t#do \\    robo(p1[],0)\\ }\r\n#endif\r\n");
}

// Frames 0 to 5 make six rows in each table. A row of d1 has nine numbers (position, angles,
// scale) and a row of p1 has fifteen (five entries of three). At frame 2 the block computes p = 18
// and q = 30, the starts of the third rows, where d1 holds x = 1200.
TEST_F(MotionWriterTest, AMovingObjectGetsItsTablesAndReadsThemInItsBlock) {
  Motion& robo = add(makeRef<Motion>(convertedMecha("ROBO.FSC", "ROBO.L2P"), 0, 5, straightPath()));
  robo.setScaleKey(5, {2, 2, 2});
  std::string file = write();

  // Frame 0 is the table's first row, though the file's frames run from 1.
  std::string table = section(file, "(: robo :)", "}\\");
  // The first 102 bytes are the name line (12), the opening of the array (15), the whole first row
  // (67) and the x of the second row (8). That x is 600, the path's 3000 spread over five steps.
  EXPECT_EQ(withoutNegativeZeros(table.substr(0, 102)),
            "(: robo :)\r\n#init \\d1[]={\r\n      0,    0,    0,    0.000,  0.000,  0.000, 1.000,1.000,1.000,\r\n    600,");
  EXPECT_EQ(occurrences(table, "\r\n  "), 6u);
  EXPECT_NE(withoutNegativeZeros(table).find("\r\n   3000,    0,    0,    0.000,  0.000,  0.000, 2.000,2.000,2.000}\\\r\n"),
            std::string::npos)
      << table;
  std::string parameters = section(file, "#init \\p1", "}\\");
  EXPECT_EQ(occurrences(parameters, "\r\n  "), 6u);
  // Each number but the last is followed by a comma, as the closing brace comes right after the
  // last: 6 * 15 - 1 = 89.
  EXPECT_EQ(occurrences(parameters, ","), 6u * 15 - 1);

  EXPECT_EQ(section(file, "#if", "#endif"),
            "#if ( 0 <= fno && fno < 6)\r\n"
            "#do \\p = (fix((fno-0))) * 9\\\r\n"
            "#do \\q = (fix((fno-0))) * 15\\\r\n"
            "\t{\tmov ( \\d1[p+0], d1[p+1], d1[p+2]\\ )\r\n"
            "\t\trotz( \\d1[p+3]\\ ) roty( \\d1[p+4]\\ ) rotx( \\d1[p+5]\\ )\r\n"
            "\t\tscal ( \\d1[p+6], d1[p+7], d1[p+8]\\ )\r\n"
            "\t\t#do \\    robo(p1[],q)\\ }\r\n"
            "#endif\r\n");
  // Writing evaluates the motion frame by frame and leaves it at its last frame, so a write
  // changes the scene's state.
  EXPECT_EQ(robo.currentFrame, 5);
}

// Having a path is what earns an object its table; whether the path leads anywhere decides how the
// block moves it. Here the four rows hold the same position and the mov line is a constant, while
// the angles are still looked up. There is no scale line, as the scale stays one.
TEST_F(MotionWriterTest, APathWhosePointsCoincideStillHasATableButAConstantMove) {
  Motion& object = add(makeRef<Motion>(nullptr, 1, 4, pointPath({7, 8, 9})));
  std::string file = write();
  EXPECT_EQ(occurrences(section(file, "#init \\d1[]={", "}\\"), "\r\n  "), 4u);
  EXPECT_EQ(section(file, "#if", "#endif"),
            "#if ( 1 <= fno && fno < 5)\r\n"
            "#do \\p = (fix((fno-1))) * 9\\\r\n"
            "\t{\tmov (     7     8     9 )\r\n"
            "\t\trotz( \\d1[p+3]\\ ) roty( \\d1[p+4]\\ ) rotx( \\d1[p+5]\\ )\r\n"
            "\t\t obj     " +
                std::string(platform::sjis("なし")) + " }\r\n#endif\r\n");
  (void)object;
}

// An entry is a frame, a distance along the path, a form and its numbers. Two different numbers
// give form 1, where an automatic one is written as -1; two equal ones give form 0 with a single
// number; two automatic ones give a bare -1. The end keys have one number each: the first key its
// second (2.0), the last key its first (0.3). Their distances are the path's ends, 0 and 3000,
// though no parameter was given.
TEST_F(MotionWriterTest, PositionEntriesInEveryForm) {
  Motion& object = add(makeRef<Motion>(nullptr, 0, 10, straightPath()));
  object.setPositionKey(0, kNotGiven, 0.5, 2.0);
  object.setPositionKey(3, 0.3, 0.5, 2.0);
  object.setPositionKey(5, 0.5, kAutomatic, 2.0);
  object.setPositionKey(7, 0.7, kAutomatic, kAutomatic);
  object.setPositionKey(8, 0.8, 0.25, 0.25);
  object.setPositionKey(10, kNotGiven, 0.3, 0.7);
  std::string file = write();
  EXPECT_EQ(section(file, "\tPosition:", "\tDirection:"),
            "\tPosition:\r\n"
            "\t\t  0     0 0 2.0000\r\n"
            "\t\t  3   900 1 0.5000 2.0000\r\n"
            "\t\t  5  1500 1 -1.0000 2.0000\r\n"
            "\t\t  7  2100 -1\r\n"
            "\t\t  8  2400 0 0.2500\r\n"
            "\t\t 10  3000 0 0.3000\r\n"
            "\tDirection:\r\n");
}

// The tracks have keys at the motion's first and last frame even where none was set. The key at
// frame 10 therefore takes over the direction of frame 5, 90 degrees, but not its Forward mark.
TEST_F(MotionWriterTest, DirectionKeysCarryForwardAndTheTargetsKeysUseTheCamerasFrames) {
  Motion& object = add(makeRef<Motion>(nullptr, 0, 10, straightPath()));
  object.setDirectionKey(0, {0, 0, 0}, MotionData::kFixed);
  object.setDirectionKey(5, {0, kPi / 2, 0}, MotionData::kForward);
  std::string directions = withoutNegativeZeros(section(write(), "\tDirection:", "\tScale:"));
  EXPECT_EQ(directions,
            "\tDirection:\r\n"
            "\t\t  0 (     0     0     0 ) 0\r\n"
            "\t\t  5 (     0    90     0 ) 0 Forward\r\n"
            "\t\t 10 (     0    90     0 ) 0\r\n"
            "\tScale:\r\n");

  // A still camera over frames 0 to 10 and a moving target over 0 to 100: the
  // target's key at half its range is written at the camera's frame 5.
  Ref<Motion> target = makeRef<Motion>(nullptr, 0, 100, straightPath());
  target->setPositionKey(50, 0.25, kAutomatic, kAutomatic);
  setCamera(makeRef<Motion>(nullptr, 0, 10, nullptr), {0, 1000, 0}, std::move(target), {});
  std::string file = write();
  EXPECT_EQ(section(file, "\tMechanic: TARGET", "Motion: 0"),
            "\tMechanic: TARGET\r\n\tBezier:\r\n"
            "\t\t(     0     0     0 )\r\n\t\t(  1000     0     0 )\r\n\t\t(  2000     0     0 )\r\n"
            "\t\t(  3000     0     0 )\r\n"
            "\tPosition:\r\n\t\t  0     0 0 1.0000\r\n\t\t  5   750 -1\r\n\t\t 10  3000 0 1.0000\r\nMotion: 0\r\n");
  // The camera table runs over the camera's frames; the target moves, the camera does not.
  EXPECT_EQ(occurrences(section(file, "(: CAMERA :)", "}\\"), "\r\n  "), 11u);
  // Table 0 is the camera's, and objects count from 1. The target's position lies in numbers 6 to
  // 8 of each row. The still camera's own position is written as a constant, even though the table
  // exists for the target's sake.
  EXPECT_NE(file.find("\tlight pal( rgb ( 1.00 1.00 1.00 )  -56  -37  -74)\r\n"
                      "#do \\p = (fix((fno-1))) * 9\\\r\n"
                      "\t{\tmov (     0  1000     0 ) eye deg ( 60 ) }\r\n"
                      "\t{\tmov ( \\d0[p+6], d0[p+7], d0[p+8]\\ ) target }\r\n"),
            std::string::npos)
      << file;
}

// The two lists drop repeats by different rules. The Mechanic list goes by mecha object: two
// copies of one design give two lines, one shared object gives one. The #include lines go by file
// name regardless of case, so ROBO.L2P and robo.l2p are included once.
TEST_F(MotionWriterTest, TwoCopiesOfOneMechaWithUnitsGetOneIncludeButTwoListLines) {
  add(makeRef<Motion>(convertedMecha("ROBO.FSC", "ROBO.L2P"), 0, 3, nullptr));
  add(makeRef<Motion>(nullptr, 0, 3, nullptr));
  add(makeRef<Motion>(convertedMecha("ROBO.FSC", "robo.l2p"), 0, 3, straightPath()));
  add(makeRef<Motion>(convertedMecha("vehicles\\CAR.FSC", "vehicles\\CAR.L2P"), 0, 3, nullptr));
  // The very same mecha object shown twice is listed once.
  Motion& shared = add(makeRef<Motion>(convertedMecha("ARM.FSC", "ARM.L2P"), 0, 3, nullptr));
  add(makeRef<Motion>(Ref<Mechanic>::share(shared.mecha.get()), 0, 3, nullptr));
  std::string file = write();

  EXPECT_EQ(section(file, "Mechanic:\r\n", "Light:"),
            "Mechanic:\r\n\tROBO\r\n\trobo\r\n\tvehicles\\CAR\r\n\tARM\r\nLight: (  -56  -37  -74 )\r\n");
  // The car and the arm have no units, so they are placed with "obj" and need no include; just the
  // posable design does.
  EXPECT_EQ(occurrences(file, "#include"), 1u);
  EXPECT_NE(file.find(":)*/\r\n#include \"ROBO.L2P\"\r\n#init \\p1[]={"), std::string::npos);
  EXPECT_NE(file.find("\tMechanic: vehicles\\CAR.L2P\r\n"), std::string::npos);
  EXPECT_NE(file.find("\tMechanic: NONE\r\n"), std::string::npos);
  // Every object has its index, whether or not anything is written for it.
  EXPECT_NE(file.find("#init \\d3[]={"), std::string::npos);
  EXPECT_NE(file.find("#init \\p3[]={"), std::string::npos);
  EXPECT_NE(file.find("#do \\    robo(p3[],q)\\ }"), std::string::npos);
  // Body names are the file's base name in lower case, without folder and extension, set to the
  // right in eight columns.
  EXPECT_NE(file.find("\t\t obj      car }"), std::string::npos);
  EXPECT_EQ(occurrences(file, "\t\t obj      arm }"), 2u);
}

// The upper bound of the #if line is the last frame plus one, 2147483648, which no longer fits in
// 32 bits and so has to be computed in a wider type. The table has 2147483647 - 2147483600 + 1 =
// 48 rows.
TEST_F(MotionWriterTest, FrameNumbersAtTheTopOf32BitsAreWrittenWithoutOverflow) {
  add(makeRef<Motion>(nullptr, 2147483600, 2147483647, straightPath()));
  std::string file = write();
  EXPECT_NE(file.find("Frame: 1 2147483647\r\n"), std::string::npos);
  EXPECT_NE(file.find("\tFrame: 2147483600 2147483647\r\n"), std::string::npos);
  EXPECT_NE(file.find("\t\t2147483647  3000 0 1.0000\r\n"), std::string::npos);
  EXPECT_NE(file.find("#if ( 2147483600 <= fno && fno < 2147483648)\r\n#do \\p = (fix((fno-2147483600))) * 9\\\r\n"),
            std::string::npos);
  EXPECT_EQ(occurrences(section(file, "#init \\d1", "}\\"), "\r\n  "), 48u);
  EXPECT_NE(file.find("#frame(fno, 1, 2147483647)\r\n"), std::string::npos);
}

// The extension alone, in either case, chooses between tables and a body with each frame written
// out. A name that is just "L2M" has no extension, and "L2MX" is a different one. The object
// without a mecha still lengthens the file to 12 frames, though it is left out of the frames
// themselves.
TEST_F(MotionWriterTest, TheBodyFollowsTheFileName) {
  Motion& moving = add(makeRef<Motion>(convertedMecha("vehicles\\CAR.FSC", "vehicles\\CAR.L2P"), 2, 3, straightPath()));
  add(makeRef<Motion>(nullptr, 1, 12, nullptr));  // without a mecha: left out of frame-by-frame bodies
  struct Case {
    const char* name;
    bool arrays;
  } cases[] = {{"OUT.l2m", true}, {"OUT.FSC", true}, {"OUT.fsc", true}, {"OUT.TXT", false},
               {"OUT", false},    {"L2M", false},    {"OUT.L2MX", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = write(c.name);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.find("#frame(fno, 1, 12)") != std::string::npos, c.arrays);
    if (c.arrays) continue;
    // Skips the six bytes of the header's closing line, so the counts below see the body alone.
    std::string body = file.substr(file.find(":)*/\r\n") + 6);
    EXPECT_EQ(occurrences(body, "fram\r\n{\r\n\tlight pal( rgb ( 1.00 1.00 1.00 )  -56  -37  -74)\r\n"), 12u);
    EXPECT_EQ(occurrences(body, " eye deg ( 60 ) }\r\n"), 12u);
    EXPECT_EQ(occurrences(body, " obj      car }\r\n"), 2u);
    // The car runs over frames 2 and 3, so it is at the path's end, 3000, in its second and last
    // frame, and the next frame follows without it. This body writes positions with one decimal
    // and puts each object on a single line.
    EXPECT_NE(withoutNegativeZeros(body).find(
                  "\t{\tmov (   3000.0      0.0      0.0 ) rotz(   0.000 ) roty(   0.000 ) rotx(   0.000 ) "
                  "scal ( 1.000 1.000 1.000 ) obj      car }\r\n}\r\nfram"),
              std::string::npos)
        << body;
    EXPECT_EQ(moving.currentFrame, 3);
  }
}

TEST_F(MotionWriterTest, EveryLineEndsWithCarriageReturnAndLineFeed) {
  add(makeRef<Motion>(convertedMecha("ROBO.FSC", "ROBO.L2P"), 0, 5, straightPath()));
  for (const char* name : {"OUT.L2M", "OUT.TXT"}) {
    std::string file = write(name);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
    for (size_t i = file.find('\n'); i != std::string::npos; i = file.find('\n', i + 1)) {
      // Guards the index below: a line feed as the first byte would make i - 1 wrap round.
      ASSERT_GT(i, 0u);
      ASSERT_EQ(file[i - 1], '\r') << name << " at byte " << i;
    }
  }
}

// The list line holds at most 119 bytes of the path. The second path has 3 + 115 = 118 single
// bytes before its two-byte character, so a cut at 119 would keep half of it; the line ends at 118
// instead. The object's own Mechanic line keeps the full path in both cases.
TEST_F(MotionWriterTest, TheMechanicListLineIsCutToItsLineWithoutSplittingACharacter) {
  // A relative path of 200 bytes; then one whose 119th byte begins a two-byte character.
  std::string longName = std::string(196, 'a') + ".L2P";
  std::string japanese = std::string(115, 'b') + platform::sjis("表") + std::string(20, 'c') + ".L2P";
  Ref<Mechanic> first = sampleMecha("vehicles\\CAR.FSC");
  first->setFileName("X:\\" + longName);
  Ref<Mechanic> second = sampleMecha("vehicles\\CAR.FSC");
  second->setFileName("X:\\" + japanese);
  add(makeRef<Motion>(std::move(first), 0, 1, nullptr));
  add(makeRef<Motion>(std::move(second), 0, 1, nullptr));
  std::string file = write();
  std::string list = section(file, "Mechanic:\r\n", "Light:");
  EXPECT_EQ(list, "Mechanic:\r\n\t" + ("X:\\" + longName).substr(0, 119) + "\r\n\t" + ("X:\\" + japanese).substr(0, 118) +
                      "\r\nLight: (  -56  -37  -74 )\r\n");
  EXPECT_NE(file.find("\tMechanic: X:\\" + longName + "\r\n"), std::string::npos);
  EXPECT_NE(file.find("\tMechanic: X:\\" + japanese + "\r\n"), std::string::npos);
}

// The file keeps less than the scene: distances and angles are in whole units. The angles chosen
// here are whole degrees and come back nearly exactly, while the key at parameter 0.4 passes
// through a distance and gets a wider tolerance.
TEST_F(MotionWriterTest, TheHeaderReadsBackAsTheMotionItWasWrittenFrom) {
  light = {0, 0, -1};
  Motion& robo = add(makeRef<Motion>(convertedMecha("ROBO.FSC", "ROBO.L2P"), 0, 20, straightPath()));
  robo.setPositionKey(10, 0.4, 0.5, 0.5);
  robo.setDirectionKey(0, {0, 0, kPi / 2}, MotionData::kFixed);
  robo.setDirectionKey(10, {0, 0, kPi}, MotionData::kFixed);
  robo.setScaleKey(10, {2, 1, 1});
  Motion::Parameter pose = robo.parameter;
  pose.entries[0] = {0, 0, 100};
  robo.setParameterKey(10, pose);
  Motion& car = add(makeRef<Motion>(convertedMecha("vehicles\\CAR.FSC", "vehicles\\CAR.L2P"), 5, 6, nullptr));
  car.position = {-100, 50, 0};
  car.setDirectionKey(5, {0, 0, kPi / 4}, MotionData::kFixed);
  ScreenInfo info;
  info.presence = ScreenInfo::kCurrentFrame;
  info.CurrentFrame = 7;
  write("BACK.L2M", &info);

  // The L2 copies exist where the file says they are.
  std::filesystem::copy_file(platform::toHostPath(l1MechaDir + "ROBO.FSC"),
                             platform::toHostPath(settings.MechaDir) + "/ROBO.L2P");
  std::filesystem::copy_file(platform::toHostPath(l1MechaDir + "ARM.FSC"),
                             platform::toHostPath(settings.MechaDir) + "/ARM.FSC");
  std::filesystem::create_directories(platform::toHostPath(settings.MechaDir) + "/vehicles");
  std::filesystem::copy_file(platform::toHostPath(l1MechaDir + "vehicles\\CAR.FSC"),
                             platform::toHostPath(settings.MechaDir) + "/vehicles/CAR.L2P");
  std::filesystem::copy_file(platform::toHostPath(l1MechaDir + "vehicles\\CAR.SUF"),
                             platform::toHostPath(settings.MechaDir) + "/vehicles/CAR.SUF");

  FrameFileResult read = ReadFrameFile(temp.file("BACK.L2M"), Path(), conversionSettings(), store);
  ASSERT_EQ(read.lastFrame, 20);
  ASSERT_TRUE(read.scene);
  Motion* readObjects = read.scene->objects();
  CameraMotion* readCamera = &read.scene->camera();
  const Vec3d& readLight = read.scene->light;
  const ScreenInfo& readInfo = read.scene->viewSettings;
  EXPECT_NEAR(readLight.z, -1.0, 1e-12);
  EXPECT_EQ(readInfo.presence, ScreenInfo::kCurrentFrame);
  EXPECT_EQ(readInfo.CurrentFrame, 7);
  ASSERT_NE(readCamera, nullptr);
  // The camera was made for frames 1 to 10, but its block in the header has no frame range, so it
  // comes back with the range of the whole file, which the robo's last frame stretches to 20.
  EXPECT_EQ(readCamera->firstFrame, 1);
  EXPECT_EQ(readCamera->lastFrame, 20);
  EXPECT_NEAR(readCamera->position.x, 1000, 1e-9);

  ASSERT_NE(readObjects, nullptr);
  Motion& back = *readObjects;
  ASSERT_TRUE(back.mecha);
  EXPECT_EQ(back.mecha->fileName(), settings.MechaDir + "ROBO.L2P");
  EXPECT_EQ(back.firstFrame, 0);
  EXPECT_EQ(back.lastFrame, 20);
  ASSERT_NE(back.data, nullptr);
  const KeyPosition& positions = back.data->positionTrack();
  // Three keys though one was set: frame 0, frame 10 and frame 20. Index 1 is the one set above;
  // the same holds for the other tracks.
  ASSERT_EQ(positions.count(), 3);
  EXPECT_NEAR(positions.value(1).x, 0.4, 1e-3);
  EXPECT_EQ(positions.value(1).y, 0.5);
  EXPECT_EQ(positions.value(1).z, 0.5);
  const KeyVector& directions = back.data->directionTrack();
  ASSERT_EQ(directions.count(), 3);
  EXPECT_NEAR(directions.value(1).z, kPi, 1e-12);
  EXPECT_EQ(directions.mode(0), MotionData::kFixed);
  EXPECT_NEAR(back.data->scaleTrack().value(1).x, 2.0, 1e-12);
  const KeyParameter& parameters = back.data->parameterTrack();
  ASSERT_EQ(parameters.count(), 3);
  EXPECT_NEAR(parameters.value(1).entries[0].z, 100.0, 1e-12);

  ASSERT_NE(back.next, nullptr);
  Motion& still = *back.next;
  // Without a path in the file the car is still again: it has no tracks, and its one direction key
  // becomes its plain direction.
  EXPECT_EQ(still.data, nullptr);
  EXPECT_EQ(still.firstFrame, 5);
  EXPECT_NEAR(still.position.x, -100, 1e-12);
  EXPECT_NEAR(still.direction.z, kPi / 4, 1e-12);
  EXPECT_EQ(still.next, nullptr);
}

// A write with failing switched off counts the writes the file takes; then each of them is made to
// fail in turn. This covers the header, the tables and the end of the file. failWriteAt starts the
// count again each time, so n means the n-th write of the file that follows.
TEST_F(MotionWriterTest, AFailedWriteAtAnyPointKeepsTheOldFileAndSaysWhy) {
  add(makeRef<Motion>(convertedMecha("ROBO.FSC", "ROBO.L2P"), 0, 4, straightPath()));
  temp.write("OUT.L2M", "old motion");
  platform::failWriteAt(0);
  write("PROBE.L2M");
  const long writes = platform::writesCounted();
  ASSERT_GT(writes, 20);
  // Removed so that the folder listing at the end shows just what the failed writes left behind.
  std::filesystem::remove(platform::toHostPath(temp.file("PROBE.L2M")));

  const std::string expected = std::string(platform::sjis("モーションファイルの保存に失敗しました : ")) +
                               platform::errorText(EIO);
  for (long n = 1; n <= writes; ++n) {
    SCOPED_TRACE(n);
    platform::failWriteAt(n);
    MotionWriteResult failed = writeScene("OUT.L2M");
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.error, expected);
    EXPECT_EQ(temp.read("OUT.L2M"), "old motion");
  }
  platform::failWriteAt(0);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(temp.hostPath())) {
    if (entry.is_regular_file()) left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"OUT.L2M"});

  // The next write succeeds and has no text.
  EXPECT_NE(write("OUT.L2M").find("#endframe"), std::string::npos);

  // A file that cannot be created: the folder is missing.
  MotionWriteResult uncreated = writeScene("NOWHERE\\OUT.L2M");
  EXPECT_FALSE(uncreated);
  EXPECT_EQ(uncreated.error, std::string(platform::sjis("モーションファイルの保存に失敗しました : ")) +
                                 platform::errorText(ENOENT));
  // A missing folder is reported and is not created on the way.
  EXPECT_FALSE(std::filesystem::exists(platform::toHostPath(temp.file("NOWHERE"))));
}

// The bound is on frames, and which frames count depends on the body: for tables the range of each
// moving object, for the written-out body the range of the whole file. The check comes before the
// file is touched and before a motion is evaluated.
TEST_F(MotionWriterTest, RangesLongerThanCanBeWrittenAreRefusedBeforeAnythingIsWritten) {
  temp.write("OUT.L2M", "old motion");
  temp.write("OUT.TXT", "old motion");
  // The text names the frames asked for and the bound.
  const auto refused = [](const char* frames) {
    return std::string(platform::sjis("モーションファイルの保存に失敗しました : フレーム数 ")) + frames +
           platform::sjis(" が上限 1000000 を超えています");
  };
  // A table over the whole 32-bit range; then a frame-by-frame body up to its top.
  Motion& moving = add(makeRef<Motion>(nullptr, 0, INT32_MAX, straightPath()));
  MotionWriteResult table = writeScene("OUT.L2M");
  EXPECT_FALSE(table);
  EXPECT_EQ(table.errorNumber, EFBIG);
  // Frames 0 to INT32_MAX are one more than INT32_MAX, so the count needs 64 bits.
  EXPECT_EQ(table.frames, 2147483648LL);
  EXPECT_EQ(table.error, refused("2147483648"));
  EXPECT_EQ(temp.read("OUT.L2M"), "old motion");
  EXPECT_EQ(moving.currentFrame, -1);  // nothing was evaluated

  // Now the object has a range of 48 frames, so its table is short and the L2M file is written
  // although its frames run to the top. The TXT body would write out each frame from 1 on and is
  // refused.
  moving.firstFrame = INT32_MAX - 47;
  EXPECT_NE(write("OUT.L2M").find("#frame(fno, 1, 2147483647)"), std::string::npos);
  MotionWriteResult frames = writeScene("OUT.TXT");
  EXPECT_FALSE(frames);
  EXPECT_EQ(frames.error, refused("2147483647"));
  EXPECT_EQ(temp.read("OUT.TXT"), "old motion");

  // The longest range written, for a table and for the frames of the other body.
  moving.firstFrame = 1;
  // Frames 1 to 1,000,001 are one more than the bound.
  moving.lastFrame = static_cast<int32_t>(kMaxWrittenFrames) + 1;
  EXPECT_EQ(writeScene("OUT.L2M").error, refused("1000001"));
  moving.lastFrame = static_cast<int32_t>(kMaxWrittenFrames);
  // Without its path the object needs no table. The long range is then the camera's alone, and as
  // the camera stands still too, it stops the written-out body but not the file with arrays.
  moving.data.reset();  // a still object has no table
  camera->lastFrame = static_cast<int32_t>(kMaxWrittenFrames) + 1;
  EXPECT_FALSE(writeScene("OUT.TXT"));
  EXPECT_NE(write("OUT.L2M").find("#frame(fno, 1, 1000001)"), std::string::npos);
}

// The generated scene of the benchmark, smaller: its objects with keys of
// every kind, half of them with units, their mechas pointed at L2 copies.
TEST_F(MotionWriterTest, EveryNumberOfThreadsWritesTheBytesOfOneThread) {
  temp.write("SCENE.FRM", generatedscene::frameFile(9, 700));
  FrameFileResult read = ReadFrameFile(temp.file("SCENE.FRM"), l1Path(), conversionSettings(), store);
  ASSERT_TRUE(read.scene);
  scene = std::move(read.scene);
  for (Motion* o = scene->objects(); o != nullptr; o = o->next) {
    // The name follows what the mecha is: one with units must point at a posable design, because
    // it gets an #include and a parameter table, and the others at the car.
    o->mecha->setFileName(settings.MechaDir + (o->mecha->hasUnits() ? "ROBO.L2P" : "vehicles\\CAR.L2P"));
  }
  // The checksums of the files as written frame by frame on one thread,
  // before the tables were made in blocks.
  const struct {
    const char* name;
    std::uint64_t checksum;
  } bodies[] = {{"OUT.L2M", 0xa49546ef08cfab09ull}, {"OUT.TXT", 0x20fab1a90740b996ull}};
  for (const auto& body : bodies) {
    SCOPED_TRACE(body.name);
    // Calls the writer directly, since writeScene would replace the light and view settings read
    // from the file with those of the test.
    ASSERT_TRUE(WriteMotionFile(*scene, conversionSettings(), temp.file(body.name), {.threads = 1}));
    const std::string one = temp.read(body.name);
    EXPECT_EQ(checksum(one), body.checksum) << std::hex << checksum(one);
    for (int threads : {2, 3, 8}) {
      SCOPED_TRACE(threads);
      ASSERT_TRUE(WriteMotionFile(*scene, conversionSettings(), temp.file(body.name), {.threads = threads}));
      // Compared as a truth value, so a difference does not print two whole files.
      EXPECT_TRUE(temp.read(body.name) == one);
    }
  }
}

// LADDER_THREADS when it is a positive number, else one per processor up to
// the default's cap (a write given a number in its options takes that one).
TEST(MotionWriterThreadsTest, TheEnvironmentComesFirstThenTheProcessors) {
  const char* outer = std::getenv("LADDER_THREADS");
  // Copied, as the text getenv points at may change once the variable is set or removed below.
  const std::string kept = outer != nullptr ? outer : "";
  ::unsetenv("LADDER_THREADS");
  const int byDefault = motionWriterThreads();
  EXPECT_GE(byDefault, 1);
  EXPECT_LE(byDefault, kDefaultWriterThreads);
  const unsigned processors = std::thread::hardware_concurrency();
  // The library may answer 0 when the number is not known; then just the limits above can be
  // checked.
  if (processors > 0) {
    EXPECT_EQ(byDefault, std::min<int>(static_cast<int>(processors), kDefaultWriterThreads));
  }
  // Numbers above the cap are cut to it. Zero, a negative number, an empty text and a number with
  // something behind it all count as not set.
  const struct {
    const char* variable;
    int threads;
  } cases[] = {{"1", 1},          {"3", 3},     {"15", 15}, {"64", kMaxWriterThreads}, {"1000", kMaxWriterThreads},
               {"0", byDefault},  {"-2", byDefault}, {"4x", byDefault}, {"", byDefault}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    ::setenv("LADDER_THREADS", c.variable, 1);
    EXPECT_EQ(motionWriterThreads(), c.threads);
  }
  if (outer != nullptr) {
    ::setenv("LADDER_THREADS", kept.c_str(), 1);
  } else {
    ::unsetenv("LADDER_THREADS");
  }
}

// With helpers, rows may be made ahead of the writing. The test holds that this does not show: the
// number of writes tried and the state of the motion go by the rows that reached the file, on one
// thread as on eight.
TEST_F(MotionWriterTest, AFailedWriteStopsTheTablesThereOnEveryNumberOfThreads) {
  Motion& robo = add(makeRef<Motion>(convertedMecha("ROBO.FSC", "ROBO.L2P"), 1, 20000, straightPath()));
  platform::failWriteAt(0);
  write("PROBE.L2M");
  const long writes = platform::writesCounted();
  for (int threads : {1, 8}) {
    SCOPED_TRACE(threads);
    // Halfway through the tables of 20,000 frames: no write is tried after it.
    platform::failWriteAt(writes / 2);
    EXPECT_FALSE(writeScene("OUT.L2M", nullptr, {.threads = threads}));
    EXPECT_EQ(platform::writesCounted(), writes / 2);
    // The motion is left at the row whose write failed, in its motion table.
    EXPECT_GT(robo.currentFrame, 0);
    EXPECT_LT(robo.currentFrame, 20000);
  }
}

// Here each range is within the frame bound, and the sum is what counts. A table row has 9 numbers
// and a parameter row 15. Eleven tables of a million rows make 99,000,000; 111,111 rows more add
// 999,999 and pass, one further row goes over 100,000,000. Four posable objects make 4 * 24 = 96
// million, five 120 million. Written out, ten objects over a million frames pass, and one more
// object in a single frame does not.
TEST_F(MotionWriterTest, BodiesOfMoreNumbersThanCanBeWrittenAreRefusedBeforeAnythingIsWritten) {
  struct Objects {
    int count;
    bool posable;  // a copy of ROBO.FSC, else no mecha
    bool moving;
    int32_t first, last;
  };
  struct Case {
    const char* what;
    const char* file;
    int32_t cameraLast;
    std::vector<Objects> objects;
    bool refused;
  } cases[] = {
      {"ten thousand tables of the longest range", "OUT.L2M", 10, {{10000, false, true, 0, 999999}}, true},
      {"twelve tables of the longest range", "OUT.L2M", 10, {{12, false, true, 0, 999999}}, true},
      {"eleven and a shorter one", "OUT.L2M", 10, {{11, false, true, 0, 999999}, {1, false, true, 0, 111110}}, false},
      {"eleven and a shorter one, a frame longer", "OUT.L2M", 10,
       {{11, false, true, 0, 999999}, {1, false, true, 0, 111111}}, true},
      {"four posable objects and their parameter tables", "OUT.L2M", 10, {{4, true, true, 0, 999999}}, false},
      {"five posable objects and their parameter tables", "OUT.L2M", 10, {{5, true, true, 0, 999999}}, true},
      {"every frame written out, up to the bound", "OUT.TXT", 1000000, {{10, true, false, 1, 1000000}}, false},
      {"every frame written out, one object more", "OUT.TXT", 1000000,
       {{10, true, false, 1, 1000000}, {1, true, false, 1, 1}}, true},
      {"objects without a mecha are not written out", "OUT.TXT", 1000000, {{20, false, true, 1, 1000000}}, false},
  };
  temp.write("OUT.L2M", "old motion");
  temp.write("OUT.TXT", "old motion");
  const std::string prefix = platform::sjis("モーションファイルの保存に失敗しました : ");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    newScene();
    camera->lastFrame = c.cameraLast;
    for (const Objects& group : c.objects) {
      for (int i = 0; i < group.count; ++i) {
        add(makeRef<Motion>(group.posable ? convertedMecha("ROBO.FSC", "ROBO.L2P") : nullptr, group.first,
                            group.last, group.moving ? straightPath() : nullptr));
      }
    }
    // A body within the bound is begun, and its first write fails at once.
    platform::failWriteAt(1);
    MotionWriteResult failed = writeScene(c.file);
    EXPECT_FALSE(failed);
    // The error tells the two outcomes apart: EFBIG is a refusal, EIO the write made to fail,
    // which shows that the body was accepted without writing out its hundreds of megabytes.
    EXPECT_EQ(failed.error, prefix + platform::errorText(c.refused ? EFBIG : EIO));
    // A refusal happens before the first write is tried.
    EXPECT_EQ(platform::writesCounted() == 0, c.refused);
    platform::failWriteAt(0);
    for (const Motion* o = objects; o != nullptr; o = o->next) ASSERT_EQ(o->currentFrame, -1);
    EXPECT_EQ(temp.read(c.file), "old motion");
  }
}

// Each case first writes the file in full to learn its number of writes, then fails one at a given
// share of them. The parameter table follows the motion table, so its case needs a late share,
// 0.9, to land inside it.
TEST_F(MotionWriterTest, WritingStopsAtTheFirstFailedWrite) {
  // Each loop of the bodies, failing at a write well inside its rows.
  struct Case {
    const char* what;
    const char* file;
    bool cameraMoves;
    bool posable;
    double failAt;  // of the writes the whole file takes
  } cases[] = {
      {"the camera table", "OUT.L2M", true, false, 0.5},
      {"a motion table", "OUT.L2M", false, false, 0.5},
      {"a parameter table", "OUT.L2M", false, true, 0.9},
      {"every frame written out", "OUT.TXT", false, true, 0.5},
  };
  constexpr int32_t kLast = 20000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    newScene();
    setCamera(makeRef<Motion>(nullptr, 1, kLast, c.cameraMoves ? straightPath() : nullptr), {1000, 0, 0},
              makeRef<Motion>(nullptr, 1, kLast, nullptr), {0, 0, 0});
    // The motion whose table is being written: the camera, or else the object added below. It is
    // read after setCamera, which makes a new camera.
    Motion* moving = camera;
    if (!c.cameraMoves) {
      moving = &add(makeRef<Motion>(c.posable ? convertedMecha("ROBO.FSC", "ROBO.L2P") : nullptr, 1, kLast,
                                    straightPath()));
    }
    platform::failWriteAt(0);
    write(c.file);
    const long writes = platform::writesCounted();
    // The full write left the motion at its last frame; reset, so that the frame found below comes
    // from the failing write.
    moving->currentFrame = -1;

    const long failing = static_cast<long>(c.failAt * static_cast<double>(writes));
    platform::failWriteAt(failing);
    EXPECT_FALSE(writeScene(c.file));
    // Nothing is tried after the failed write, and no frame is evaluated after the row it was in.
    EXPECT_EQ(platform::writesCounted(), failing);
    EXPECT_GT(moving->currentFrame, 0);
    // The share of the writes also bounds the share of the frames: at 0.5 the motion must have
    // stopped before frame 11,000, at 0.9 before 19,000.
    EXPECT_LT(moving->currentFrame, kLast * (c.failAt + 0.05));
    platform::failWriteAt(0);
  }
}

// The path goes into lines of the header and between the quotes of an #include. A line break would
// start a line of its own there, and a quote would end the name early, so control characters, 0x7F
// and the quote are refused with EINVAL. The check has to step through two-byte characters, whose
// second byte may be 0x5C like a backslash.
TEST_F(MotionWriterTest, AMechaPathThatWouldBreakTheFilesLinesIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    std::string l2Name;
    bool written;
  } cases[] = {
      {"X\r\n#include EVIL\r\nY.L2P", false},
      {"LINE\nFEED.L2P", false},
      {"TAB\tBED.L2P", false},
      {"Q\"UOTE.L2P", false},
      {"DEL\x7F.L2P", false},
      {"\x01.L2P", false},
      // Trail bytes of two-byte characters are never control characters or quotes.
      {"\x95\x5C\x83\x5C\x82\xA0.L2P", true},
      {"sub\\ROBO.L2P", true},
  };
  temp.write("OUT.L2M", "old motion");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.l2Name);
    newScene();
    // An acceptable object comes first, so the refusal of the second shows that the paths of the
    // scene are looked at before writing starts.
    add(makeRef<Motion>(convertedMecha("ROBO.FSC", "ARM.L2P"), 0, 4, straightPath()));
    add(makeRef<Motion>(convertedMecha("ROBO.FSC", c.l2Name), 0, 4, straightPath()));
    MotionWriteResult result = writeScene("OUT.L2M");
    EXPECT_EQ(result.written(), c.written);
    if (c.written) {
      EXPECT_NE(temp.read("OUT.L2M").find("#include \"" + c.l2Name + "\"\r\n"), std::string::npos);
      // Puts the old text back, which the following cases expect to find.
      temp.write("OUT.L2M", "old motion");
    } else {
      EXPECT_EQ(result.error, std::string(platform::sjis("モーションファイルの保存に失敗しました : ")) +
                                   platform::errorText(EINVAL));
      EXPECT_EQ(temp.read("OUT.L2M"), "old motion");
      for (const Motion* o = objects; o != nullptr; o = o->next) EXPECT_EQ(o->currentFrame, -1);
    }
  }
}

// Motions around the length from which helpers pay: below it the body is
// made on the writing thread alone, however many threads are asked for; the
// bytes either side are those of a write on one thread.
TEST_F(MotionWriterTest, AMotionOfAFewBlocksOfRowsIsWrittenOnTheWritingThreadAlone) {
  static_assert(kMinBlocksForHelpers == 4, "the cases are laid out for four blocks of 1,024 rows");
  // Helpers start at four full blocks of rows, not at a fourth block begun: 4,095 rows fill three
  // blocks and part of a fourth and get none, 4,096 get three. From there on it is one helper less
  // than there are blocks, the writing thread being the other maker: 6,000 rows are six blocks and
  // five helpers. Frame by frame, 2,100 frames are five blocks of 512 and four helpers.
  const struct {
    const char* file;
    int32_t last;  // of the moving object
    int helpers;   // asked for eight threads
  } cases[] = {
      // One table of a row a frame, 1,024 rows a block.
      {"OUT.L2M", 1000, 0},
      {"OUT.L2M", 4095, 0},
      {"OUT.L2M", 4096, 3},
      {"OUT.L2M", 4097, 4},
      {"OUT.L2M", 6000, 5},
      // The camera and one object a frame: 512 frames a block.
      {"OUT.TXT", 2047, 0},
      {"OUT.TXT", 2048, 3},
      {"OUT.TXT", 2100, 4},
  };
  // Three workers are fewer than some cases ask for, so the limit by the pool shows: 4,097 rows
  // would take four helpers and get three.
  platform::WorkerPool pool(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << ", frames 1 to " << c.last);
    newScene();
    add(makeRef<Motion>(convertedMecha("vehicles\\CAR.FSC", "vehicles\\CAR.L2P"), 1, c.last, straightPath()));
    scene->light = light;
    MotionWriteProbe probe;
    ASSERT_EQ(writeMotionFileWith(*scene, conversionSettings(), temp.file(c.file), {.threads = 1, .probe = &probe}),
              0);
    EXPECT_EQ(probe.helpers, 0);
    const std::string one = temp.read(c.file);
    ASSERT_NE(one.find("fram\r\n{"), std::string::npos);

    // Set to a number the writer cannot report, so a value left from the write before is not taken
    // for a result.
    probe.helpers = -1;
    ASSERT_EQ(writeMotionFileWith(*scene, conversionSettings(), temp.file(c.file), {.threads = 8, .probe = &probe}),
              0);
    EXPECT_EQ(probe.helpers, c.helpers);
    EXPECT_TRUE(temp.read(c.file) == one);

    // On a pool the helpers are at most its workers.
    probe.helpers = -1;
    ASSERT_EQ(writeMotionFileWith(*scene, conversionSettings(), temp.file(c.file),
                                  {.threads = 8, .pool = &pool, .probe = &probe}),
              0);
    EXPECT_EQ(probe.helpers, std::min(c.helpers, pool.workerCount()));
    EXPECT_TRUE(temp.read(c.file) == one);
  }
}

// The seam makes block n of the body throw std::bad_alloc as its maker would
// when out of memory: the write fails with ENOMEM on any number of threads,
// the old file kept and no temporary left, the motion left as after the last
// row written.
TEST_F(MotionWriterTest, AMakerOutOfMemoryFailsTheWriteAndKeepsTheOldFile) {
  // The motion table of 20,000 frames is blocks 0 to 19, the parameter table
  // blocks 20 to 39 (1,024 rows a block); frame by frame, blocks of 512
  // frames.
  Motion& robo = add(makeRef<Motion>(convertedMecha("ROBO.FSC", "ROBO.L2P"), 1, 20000, straightPath()));
  // A failing block leaves the motion at the last row of the block before it. Block 7 follows 7 *
  // 1,024 rows, so frame 7168. Block 20 is the first of the parameter table, after the whole
  // motion table, so frame 20000. Block 25 has five parameter blocks before it, so frame 5120.
  // Frame by frame, block 3 follows 3 * 512 = 1536 frames. With block 0 no row was written and the
  // motion keeps its -1.
  const struct {
    const char* file;
    long long block;
    int32_t leftAt;  // the motion's frame after the failure; -1: never evaluated
  } cases[] = {
      {"OUT.L2M", 0, -1},       {"OUT.L2M", 1, 1024},     {"OUT.L2M", 7, 7168},
      {"OUT.L2M", 19, 19456},  {"OUT.L2M", 20, 20000},   {"OUT.L2M", 25, 5120},
      {"OUT.L2M", 39, 19456},  {"OUT.TXT", 0, -1},      {"OUT.TXT", 3, 1536},
      {"OUT.TXT", 39, 19968},
  };
  temp.write("OUT.L2M", "old motion");
  temp.write("OUT.TXT", "old motion");
  scene->light = light;
  for (const auto& c : cases) {
    for (int threads : {1, 2, 8}) {
      SCOPED_TRACE(testing::Message() << c.file << ", block " << c.block << ", threads " << threads);
      robo.currentFrame = -1;
      MotionWriteProbe probe{.failAtBlock = c.block};
      EXPECT_EQ(writeMotionFileWith(*scene, conversionSettings(), temp.file(c.file),
                                    {.threads = threads, .probe = &probe}),
                ENOMEM);
      // The 40 blocks are enough work for each thread asked for, so the helpers are the threads
      // less the writing one.
      EXPECT_EQ(probe.helpers, threads - 1);
      EXPECT_EQ(temp.read(c.file), "old motion");
      EXPECT_EQ(robo.currentFrame, c.leftAt);
    }
  }
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(temp.hostPath())) {
    if (entry.is_regular_file()) left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"OUT.L2M", "OUT.TXT"}));

  // A block past the last fails nothing.
  MotionWriteProbe beyond{.failAtBlock = 40};
  // The blocks run from 0 to 39, so 40 is the first number that is not reached.
  EXPECT_EQ(writeMotionFileWith(*scene, conversionSettings(), temp.file("OUT.L2M"), {.threads = 8, .probe = &beyond}),
            0);
  EXPECT_NE(temp.read("OUT.L2M").find("#endframe"), std::string::npos);
}

// Files written at once, on one pool shared by their rows: from threads of
// their own and as tasks of the pool itself, whose writes then find the
// workers taken by the other files; every file has the bytes of a write alone.
TEST_F(MotionWriterTest, WritesAtOnceOnOnePoolGiveTheBytesOfAWriteAlone) {
  temp.write("SCENE.FRM", generatedscene::frameFile(9, 700));
  constexpr int kFiles = 4;
  // Each file gets a scene of its own, because writing moves the motions of its scene from frame
  // to frame; two writes on one scene would disturb each other.
  std::vector<std::unique_ptr<Scene>> scenes;
  for (int i = 0; i < kFiles; ++i) {
    FrameFileResult read = ReadFrameFile(temp.file("SCENE.FRM"), l1Path(), conversionSettings(), store);
    ASSERT_TRUE(read.scene);
    for (Motion* o = read.scene->objects(); o != nullptr; o = o->next) {
      o->mecha->setFileName(settings.MechaDir + (o->mecha->hasUnits() ? "ROBO.L2P" : "vehicles\\CAR.L2P"));
    }
    scenes.push_back(std::make_unique<Scene>(std::move(*read.scene)));
  }
  // Hides the fixture's member of the same name from here on. It is made once, before the threads
  // start, and they share it for reading.
  const ConversionSettings settings = conversionSettings();
  for (const char* body : {"L2M", "TXT"}) {
    SCOPED_TRACE(body);
    auto fileOf = [body](int i) { return "OUT" + std::to_string(i) + "." + body; };
    ASSERT_EQ(writeMotionFileWith(*scenes[0], settings, temp.file(fileOf(0)), {.threads = 1}), 0);
    const std::string alone = temp.read(fileOf(0));
    for (int workers : {0, 1, 3}) {
      SCOPED_TRACE(workers);
      platform::WorkerPool pool(workers);
      // Starts at -1, which is neither success (0) nor an error number, so a write that did not
      // run is noticed.
      std::vector<int> outcomes(kFiles, -1);
      std::vector<MotionWriteProbe> probes(kFiles);
      // Each call touches just the scene, file, outcome and probe of its own index, so the calls
      // need no lock among themselves; the pool and the settings are what they share.
      auto write = [&](int i) {
        std::size_t at = static_cast<std::size_t>(i);
        outcomes[at] = writeMotionFileWith(*scenes[at], settings, temp.file(fileOf(i)),
                                           {.threads = 8, .pool = &pool, .probe = &probes[at]});
      };
      {
        // The inner block ends the life of the threads: a jthread joins when it is destroyed, so
        // the outcomes are complete when they are read below.
        std::vector<std::jthread> writers;
        for (int i = 0; i < kFiles; ++i) writers.emplace_back(write, i);
      }
      for (int i = 0; i < kFiles; ++i) {
        EXPECT_EQ(outcomes[static_cast<std::size_t>(i)], 0) << i;
        // Eight threads would allow seven helpers, and the pool cuts that to its workers. With no
        // workers each file is made on its own writing thread.
        EXPECT_EQ(probes[static_cast<std::size_t>(i)].helpers, workers) << i;
        EXPECT_TRUE(temp.read(fileOf(i)) == alone) << i;
      }

      // Back to -1, or the results of the first round would pass for those of the second.
      outcomes.assign(kFiles, -1);
      platform::TaskGroup files(pool);
      // The index is captured by value, since the loop changes it while tasks wait to run. The
      // lambda is captured by reference and outlives them, as wait returns before it goes out of
      // scope.
      for (int i = 0; i < kFiles; ++i) files.run([&write, i] { write(i); });
      EXPECT_EQ(files.wait(), nullptr);
      for (int i = 0; i < kFiles; ++i) {
        EXPECT_EQ(outcomes[static_cast<std::size_t>(i)], 0) << i;
        EXPECT_TRUE(temp.read(fileOf(i)) == alone) << i;
      }
    }
  }
}

}  // namespace
