// The preview: the projection's clipping, frames placed as the L2 tables place
// them, the same picture from an L1 motion and from its conversion, images
// that are the same bytes on every run, and the command line without a display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commandline.h"
#include "app/conversioncontext.h"
#include "app/conversionprompts.h"
#include "app/preview.h"
#include "app/previewimage.h"
#include "app/previewprojection.h"
#include "app/previewscene.h"
#include "platform/hostpath.h"
#include "platform/translation.h"
#include "platform/ui.h"
#include "tests/app/clisample.h"
#include "tests/app/shownprogram.h"
#include "tests/support/builtprogram.h"
#include "tests/support/generatedscene.h"
#include "tests/support/sourcetree.h"
#include "tests/support/xserver.h"

namespace {

namespace fs = std::filesystem;
using namespace clitest;

// Exercises the preview at three levels. The projection tests need only numbers: a camera, an
// image size and points whose screen positions can be worked out by hand. The sample tests first
// let the built program convert two motions, then read the L1 and L2 files in this process and
// compare frames, table rows and image bytes; some also run the program again for its exit status
// and messages. The window test starts the program on its own X server, sends keys and reads the
// frame number back from the title. The conversion in SetUp has to come first, because the L2
// files that are read are its output.
constexpr double kPi = 3.14159265358979323846;

// A camera at the origin looking along world x with a right-angled view: the
// focal length is half the width, 320 pixels of 640.
const PreviewCamera kAlongX{{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, kPi / 2.0};

// Half the width over the tangent of half the view angle gives the focal length: 320 / tan(45
// degrees) = 320. At depth 10 one unit sideways is therefore 32 pixels, which is where the
// expected coordinates come from.
TEST(PreviewProjectionTest, ClipsBehindTheEyeAtDepthOneAndBeyondTheScreenLimit) {
  const PreviewProjection projection(kAlongX, 640, 480);
  ASSERT_DOUBLE_EQ(projection.focal(), 320.0);
  struct Case {
    const char* name;
    Vec3d world;
    bool visible;
    double x, y;
  };
  // With this camera the image x is 320 + 320 * y / x and the image y is 240 - 320 * z / x, so
  // {10, 5, 0} lands at 320 + 160 = 480. The screen limit counts from the image's centre, not from
  // its edge: 127.999 gives an offset of 4095.968 and is kept, 128.01 gives 4096.32 and is
  // dropped.
  const Case cases[] = {
      {"ahead on the sight: the centre", {10, 0, 0}, true, 320, 240},
      {"local y is the image's x", {10, 5, 0}, true, 480, 240},
      {"local z is up, the image's y down", {10, 0, 5}, true, 320, 80},
      {"behind the eye", {-10, 0, 0}, false, 0, 0},
      {"beside the eye, depth 0", {0, 1, 1}, false, 0, 0},
      {"depth exactly 1", {1, 0, 0}, false, 0, 0},
      {"just past depth 1", {1.0000001, 0, 0}, true, 320, 240},
      {"just within 4096 pixels across", {10, 127.999, 0}, true, 320 + 4095.968, 240},
      {"past 4096 across", {10, 128.01, 0}, false, 0, 0},
      {"past -4096 across", {10, -128.01, 0}, false, 0, 0},
      {"just within 4096 pixels up", {10, 0, 127.999}, true, 320, 240 - 4095.968},
      {"past 4096 up", {10, 0, 128.01}, false, 0, 0},
      {"not a number", {std::nan(""), 0, 0}, false, 0, 0},
  };
  for (const Case& c : cases) {
    const ScreenPoint point = projection.project(c.world);
    EXPECT_EQ(point.visible, c.visible) << c.name;
    // The zeros in the invisible cases are fillers, not expected coordinates. A point wrongly
    // clipped has already failed on the line above, so its coordinates are not compared as well.
    if (!c.visible || !point.visible) continue;
    EXPECT_NEAR(point.x, c.x, 1e-4) << c.name;
    EXPECT_NEAR(point.y, c.y, 1e-4) << c.name;
  }
}

// The camera's placement is inverted whatever its direction: the point it
// looks at is the image's centre, and a point above that lies above it.
TEST(PreviewProjectionTest, TheTargetIsTheCentreFromAnyCamera) {
  const Vec3d target{30.0, -20.0, 80.0};
  for (const Vec3d& eye : {Vec3d{1500, -1200, 600}, Vec3d{-800, 300, -200}, Vec3d{0, 2000, 50}}) {
    // The direction is built from the line between eye and target with world z as up, then turned
    // into the angles a camera holds. The projection has to undo exactly that for the target to
    // come out at the centre.
    const PreviewCamera camera{eye, eulerAngles(fromDirection(target - eye, {0.0, 0.0, 1.0})), kPi / 3.0};
    const PreviewProjection projection(camera, 640, 480);
    const ScreenPoint centre = projection.project(target);
    ASSERT_TRUE(centre.visible);
    EXPECT_NEAR(centre.x, 320.0, 1e-6);
    EXPECT_NEAR(centre.y, 240.0, 1e-6);
    // The image's y grows downward, so a point 100 units higher in the world must get a y smaller
    // than the centre's 240.
    const ScreenPoint above = projection.project(target + Vec3d{0.0, 0.0, 100.0});
    ASSERT_TRUE(above.visible);
    EXPECT_LT(above.y, 240.0);
    // Depth is measured along the sight. The target lies on the sight, so there, unlike for a
    // point off to the side, depth equals the plain distance from the eye.
    EXPECT_NEAR(projection.depth(target), length(target - eye), 1e-6);
  }
}

// Reading a motion needs a conversion context, and a context needs prompts. Should a question come
// up after all, Cancel is the answer that lets nothing be overwritten. Failures are dropped here
// because the tests take the reason from the problem string that the read fills in.
class Unasked : public ConversionPrompts {
 public:
  int askOverwrite(ConvertedFile, std::string_view, const std::string&) override { return platform::kIdCancel; }
  void reportFailure(const std::string&) override {}
};

// The sample converted by the built program, read in this process.
class PreviewSampleTest : public ::testing::Test {
 protected:
  // Each step needs the one before: GEN.FRM must be on disk before the program converts it, and
  // the context is built from the settings and L1 installation that SetUpInstallations fills in.
  // The program runs in the sample's L2 folder, hence the paths that start with ../VIREV1.
  void SetUp() override {
    ASSERT_TRUE(fs::exists(programPath())) << "the program is not built: " << programPath();
    write(sample_.root / "VIREV1/motion/GEN.FRM", generatedscene::frameFile(6, 40));
    ASSERT_EQ(sample_.run("convert ../VIREV1/motion/SCENE.FRM ../VIREV1/motion/GEN.FRM"), 0) << sample_.err;
    // The optional carries a problem, so an empty one means success.
    ASSERT_FALSE(SetUpInstallations((sample_.root / "L2").string(), std::nullopt, true, installations_).has_value());
    // The null pointer takes the place of the user interface that would be asked about paths, so
    // this context has nobody to ask.
    run_ = std::make_unique<ConversionContext>(installations_.settings, installations_.l1, prompts_, nullptr);
  }

  std::unique_ptr<PreviewMotion> read(const std::string& relative) {
    std::string problem;
    // Takes a path relative to the sample's root. A failed read is reported here with its reason,
    // but null is still returned, because a gtest ASSERT cannot leave a function that returns a
    // value; callers must check the pointer before using it.
    std::unique_ptr<PreviewMotion> motion =
        PreviewMotion::read(*run_, platform::fromHostPath((sample_.root / relative).string()), problem);
    EXPECT_NE(motion, nullptr) << relative << ": " << problem;
    return motion;
  }

  Sample sample_;
  Installations installations_;
  Unasked prompts_;
  // Declared last so that it is destroyed first, while the installations and prompts it was made
  // from still exist.
  std::unique_ptr<ConversionContext> run_;
};

// The numbers of row `index` of the table that opens with `opening`, as printed.
std::vector<std::string> tableRow(const std::string& file, const std::string& opening, long long index) {
  std::size_t at = file.find(opening);
  EXPECT_NE(at, std::string::npos) << opening;
  // Each search moves to the next line that is indented by two spaces, so index 0 takes one step
  // from the opening and index n takes n + 1. Starting at at + 1 keeps a search from finding the
  // same line break again.
  for (long long i = 0; i <= index && at != std::string::npos; ++i) at = file.find("\r\n  ", at + 1);
  std::vector<std::string> numbers;
  if (at == std::string::npos) return numbers;
  // The 4 skips the line break and the two spaces that were searched for. The row ends at the next
  // line break or at the closing brace, whichever comes first, so a table's last row is read like
  // the others.
  const std::string row = file.substr(at + 4, file.find_first_of("\r}", at + 4) - at - 4);
  // Splits at the commas. For "1500,  -20," the pieces are "1500", "  -20" and an empty one after
  // the last comma; the loop still visits that one because start may equal the size, and it is
  // then dropped.
  for (std::size_t start = 0; start <= row.size();) {
    std::size_t end = row.find(',', start);
    if (end == std::string::npos) end = row.size();
    std::string number = row.substr(start, end - start);
    // For a piece of nothing but spaces the search finds no position, and the erase then clears
    // the whole piece, so it is not taken for a number.
    number.erase(0, number.find_first_not_of(' '));
    if (!number.empty()) numbers.push_back(number);
    start = end + 1;
  }
  return numbers;
}

// Formats a value the way a table cell is printed and strips the padding, so that it can be
// compared with tableRow as text: 30 in "%5.0lf" is "   30" and becomes "30". Comparing text makes
// the rounding part of the check without needing a tolerance.
std::string printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  std::string trimmed(text);
  trimmed.erase(0, trimmed.find_first_not_of(' '));
  return trimmed;
}

TEST_F(PreviewSampleTest, AFramePlacesTheCameraAndTheObjectsAsTheTablesRowsOfThatFrame) {
  std::unique_ptr<PreviewMotion> motion = read("VIREV1/motion/SCENE.FRM");
  ASSERT_NE(motion, nullptr);
  const std::string l2 = contents(sample_.root / "L2/motion/SCENE.L2M");
  ASSERT_EQ(motion->frameCount(), 60);
  for (int frame : {1, 30, 60}) {
    // Frames count from 1 and table rows from 0. For frame 30 the camera is compared with row 29,
    // but the robot with row 30, because its table has an extra row for frame 0.
    const PreviewFrame shown = motion->frame(frame);
    // The body reads the camera's row fno - 1, the robot's (frames 0 to 60) row fno.
    const std::vector<std::string> camera = tableRow(l2, "#init \\d0[]={", frame - 1);
    ASSERT_EQ(camera.size(), 9u) << frame;
    EXPECT_EQ(camera[0], printed("%5.0lf", shown.camera.position.x)) << frame;
    EXPECT_EQ(camera[1], printed("%5.0lf", shown.camera.position.y)) << frame;
    // The preview holds angles in radians and the table prints degrees. Column 3 is the turn about
    // z and column 4 the one about y, so the order is the reverse of the vector's.
    EXPECT_EQ(camera[3], printed("%7.3lf", shown.camera.direction.z * 180.0 / kPi)) << frame;
    EXPECT_EQ(camera[4], printed("%7.3lf", shown.camera.direction.y * 180.0 / kPi)) << frame;
    const std::vector<std::string> robot = tableRow(l2, "#init \\d1[]={", frame);
    ASSERT_EQ(robot.size(), 9u) << frame;
    ASSERT_FALSE(shown.objects.empty());
    // The table d1 belongs to object number 1, so the comparison below makes sense only if the
    // first object is that one.
    ASSERT_EQ(shown.objects[0].number, 1);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_EQ(robot[axis], printed("%5.0lf", shown.objects[0].position[axis])) << frame << " axis " << axis;
      // Row 3 of the placement matrix is its translation. With a tolerance of zero, position and
      // placement must agree exactly and not just to the table's whole units.
      EXPECT_NEAR(shown.objects[0].placement.row[3][axis], shown.objects[0].position[axis], 0.0);
    }
  }
}

// Each vertex of a frame from the L1 motion and from its L2 file on the same
// spot: the tables print positions to whole units, angles to a thousandth of
// a degree and scales to a thousandth, so that a vertex may stand a few units
// away (the rounding of the camera and of the object, and a unit more where
// a posed part's vertex is cut to an integer the other way); at depth d that
// is 4 f / d pixels.
void expectSamePicture(PreviewMotion& l1, PreviewMotion& l2, const std::string& name) {
  // Frame counts, object counts and vertex counts are asserted before they are used as indexes,
  // since the loops walk both motions by the index of the first.
  ASSERT_EQ(l1.frameCount(), l2.frameCount()) << name;
  long long compared = 0;
  for (int frame = 1; frame <= l1.frameCount(); ++frame) {
    const PreviewFrame a = l1.frame(frame);
    const PreviewFrame b = l2.frame(frame);
    // Each side is projected with its own camera. The L2 camera has been through the table's
    // rounding as well, and its error is part of what the tolerance has to cover.
    const PreviewProjection pa(a.camera, 640, 480);
    const PreviewProjection pb(b.camera, 640, 480);
    ASSERT_EQ(a.objects.size(), b.objects.size()) << name << " frame " << frame;
    for (std::size_t k = 0; k < a.objects.size(); ++k) {
      ASSERT_EQ(a.objects[k].number, b.objects[k].number);
      // A design found on one side and not on the other is an error. One absent on both sides has
      // no vertices to compare and is passed over.
      ASSERT_EQ(a.objects[k].wireframe == nullptr, b.objects[k].wireframe == nullptr)
          << name << " frame " << frame << " object " << a.objects[k].number;
      if (a.objects[k].wireframe == nullptr) continue;
      const Wireframe& wa = *a.objects[k].wireframe;
      const std::vector<ScreenPoint> va = projectWireframe(wa, a.objects[k].placement, pa);
      const std::vector<ScreenPoint> vb = projectWireframe(*b.objects[k].wireframe, b.objects[k].placement, pb);
      ASSERT_EQ(va.size(), vb.size()) << name << " frame " << frame << " object " << a.objects[k].number;
      for (std::size_t i = 0; i < va.size(); ++i) {
        // The vertex is taken to world space with the L1 placement only to learn its depth, which
        // sets how many pixels a few units are worth at that distance.
        const Vec3d world = applyToPoint(a.objects[k].placement,
                                         Vec3d{static_cast<double>(wa.x[i]), static_cast<double>(wa.y[i]),
                                               static_cast<double>(wa.z[i])});
        const double depth = pa.depth(world);
        if (va[i].visible != vb[i].visible) {
          // Only a vertex at the edge of the clipping may fall either way.
          const ScreenPoint& shown = va[i].visible ? va[i] : vb[i];
          // Both clipping limits get a margin: depth below 10 where the cut is at 1, and more than
          // 4000 pixels from the centre where the cut is at 4096. A vertex well inside both must
          // be visible in both pictures.
          const bool atEdge = depth < 10.0 || std::fabs(shown.x - 320.0) > 4000.0 || std::fabs(shown.y - 240.0) > 4000.0;
          EXPECT_TRUE(atEdge) << name << " frame " << frame << " object " << k << " vertex " << i;
          continue;
        }
        if (!va[i].visible) continue;
        // With a focal length of 320 and a depth of 1000 this allows 4 * 320 / 1000 + 0.05 = 1.33
        // pixels; at depth 100 it allows 12.85. The constant keeps the allowance from shrinking to
        // nothing far away.
        const double tolerance = 4.0 * pa.focal() / depth + 0.05;
        EXPECT_NEAR(va[i].x, vb[i].x, tolerance) << name << " frame " << frame << " object " << k << " vertex " << i;
        EXPECT_NEAR(va[i].y, vb[i].y, tolerance) << name << " frame " << frame << " object " << k << " vertex " << i;
        ++compared;
      }
    }
  }
  // Clipped vertices and absent designs are skipped without an error, so a motion that showed
  // nothing would pass otherwise. The count proves that the pictures had something in them.
  EXPECT_GT(compared, 1000) << name;
}

TEST_F(PreviewSampleTest, AnL1MotionAndItsConversionGiveTheSamePicture) {
  for (const char* name : {"SCENE", "GEN"}) {
    std::unique_ptr<PreviewMotion> l1 = read(std::string("VIREV1/motion/") + name + ".FRM");
    std::unique_ptr<PreviewMotion> l2 = read(std::string("L2/motion/") + name + ".L2M");
    ASSERT_TRUE(l1 && l2);
    // An absent design would be left out of the comparison on both sides, so both lists must be
    // empty for the picture to be compared in full.
    EXPECT_TRUE(l1->missingMechas().empty());
    EXPECT_TRUE(l2->missingMechas().empty());
    expectSamePicture(*l1, *l2, name);
  }
}

TEST_F(PreviewSampleTest, ImagesAreTheSameBytesEveryTimeAndCarryNoDateOrText) {
  std::unique_ptr<PreviewMotion> motion = read("VIREV1/motion/SCENE.FRM");
  ASSERT_NE(motion, nullptr);
  // Once without a sheet and once with a sheet of 4 by 3, each in both formats, since each
  // combination could carry state over from one drawing to the next.
  for (const PreviewLayout& layout : {PreviewLayout{640, 480, 0, 0}, PreviewLayout{640, 480, 4, 3}}) {
    for (PreviewImageFormat format : {PreviewImageFormat::kPng, PreviewImageFormat::kSvg}) {
      const std::optional<std::string> first = drawPreviewImage(*motion, 30, layout, format);
      motion->frame(60);  // another frame between leaves no trace
      const std::optional<std::string> second = drawPreviewImage(*motion, 30, layout, format);
      ASSERT_TRUE(first && second);
      EXPECT_EQ(*first, *second);
      if (format == PreviewImageFormat::kPng) {
        // A PNG file opens with a byte that is not a letter, and its name follows in bytes 1 to 3.
        EXPECT_EQ(first->substr(1, 3), "PNG");
        // These are PNG's chunk types for the time of change and for text. A date in one of them
        // would make the bytes differ from run to run.
        for (const char* chunk : {"tIME", "tEXt", "iTXt", "zTXt"}) EXPECT_FALSE(contains(*first, chunk)) << chunk;
      } else {
        EXPECT_TRUE(contains(*first, "<svg"));
      }
    }
  }
  // Another frame is another picture.
  EXPECT_NE(drawPreviewImage(*motion, 1, {}, PreviewImageFormat::kPng), drawPreviewImage(*motion, 30, {}, PreviewImageFormat::kPng));
}

TEST_F(PreviewSampleTest, TwoRunsOfTheProgramWriteTheSameImages) {
  // Cairo's text keeps fontconfig's caches to the end of the run, which the
  // leak checker of a sanitizer build would count as the program's leaks.
  const fs::path suppressions = sample_.root / "lsan.supp";
  std::ofstream(suppressions) << kXLibraryLeaks;
  const char* const before = std::getenv("LSAN_OPTIONS");
  // The text is copied before setenv, which may make the pointer from getenv invalid. The pointer
  // itself is kept only to tell an unset variable from an empty one.
  const std::string kept = before != nullptr ? before : "";
  ::setenv("LSAN_OPTIONS", ("suppressions=" + suppressions.string()).c_str(), 1);
  // Puts the variable back in a destructor because a failed ASSERT returns from the middle of the
  // test, and later tests in this process would otherwise inherit the suppressions. A variable
  // that was not set before is removed again, not left empty.
  struct Restore {
    const char* before;
    std::string kept;
    ~Restore() {
      if (before != nullptr) {
        ::setenv("LSAN_OPTIONS", kept.c_str(), 1);
      } else {
        ::unsetenv("LSAN_OPTIONS");
      }
    }
  } restore{before, kept};
  for (const char* image : {"a.png", "a.svg"}) {
    const std::string arguments = std::string("preview ../VIREV1/motion/SCENE.FRM --frame 20 --sheet 4x3 --output ");
    ASSERT_EQ(sample_.run(arguments + "../first-" + image), 0) << sample_.err;
    ASSERT_EQ(sample_.run(arguments + "../second-" + image), 0) << sample_.err;
    const std::string first = contents(sample_.root / (std::string("first-") + image));
    // Two empty strings would count as equal too, so the first image must have content before the
    // comparison means anything.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, contents(sample_.root / (std::string("second-") + image))) << image;
  }
}

// An L2 body the converter would not write is refused with a reason,
// whatever is wrong with it; the program says so and writes no image.
TEST_F(PreviewSampleTest, ADamagedL2BodyIsRefused) {
  const std::string l2 = contents(sample_.root / "L2/motion/SCENE.L2M");
  // Marks the end of the header comment. Together with the start of the frame loop it bounds the
  // tables, so that the cuts below fall in a known part of the file.
  const std::size_t body = l2.find(":)*/\r\n");
  ASSERT_NE(body, std::string::npos);
  const std::size_t loop = l2.find("#frame(");
  ASSERT_NE(loop, std::string::npos);
  // Each entry breaks one thing and leaves the rest as converted. The first cut falls midway
  // between header and loop: with the header's end at 1000 and the loop at 5000, 3000 bytes
  // remain. The replacement for 1500 has the same width, so only the number is spoilt and not the
  // row's layout.
  const struct {
    const char* name;
    std::string bytes;
  } damaged[] = {
      {"cut in the tables", l2.substr(0, body + (loop - body) / 2)},
      {"cut in the frame loop", l2.substr(0, loop + 200)},
      {"no frame loop", replaced(l2, "#frame(", "#fram(")},
      {"a row's number unreadable", replaced(l2, "\r\n   1500,", "\r\n    nan,")},
      {"a parameter row cut short", replaced(l2, "  0.000,  0.000,  0.000,\r\n", "  0.000,\r\n")},
      {"no header end", replaced(l2, ":)*/\r\n", ":)*\r\n")},
  };
  for (const auto& file : damaged) {
    write(sample_.root / "L2/motion/BAD.L2M", file.bytes);
    // Declared inside the loop so that a reason given for one file cannot pass for the reason of
    // the next.
    std::string problem;
    EXPECT_EQ(PreviewMotion::read(*run_, platform::fromHostPath((sample_.root / "L2/motion/BAD.L2M").string()), problem),
              nullptr)
        << file.name;
    EXPECT_FALSE(problem.empty()) << file.name;
  }
  // The loop leaves the last damaged file on disk, so the first is written again before the
  // program itself is run on it. Its exit status is 1, unlike the usage status that wrong
  // arguments give.
  write(sample_.root / "L2/motion/BAD.L2M", damaged[0].bytes);
  EXPECT_EQ(sample_.run("preview motion/BAD.L2M --output ../bad.png"), 1);
  EXPECT_TRUE(contains(sample_.err, "BAD.L2M")) << sample_.err;
  EXPECT_FALSE(fs::exists(sample_.root / "bad.png"));
}

TEST_F(PreviewSampleTest, AMissingMechaIsMarkedAndListed) {
  const std::string scene = contents(sample_.root / "VIREV1/motion/SCENE.FRM");
  // Only the arm's design is renamed. The file name GONE.FSC exists nowhere in the sample, while
  // the object's path through the scene stays as it was.
  write(sample_.root / "VIREV1/motion/LOST.FRM", replaced(scene, "\tMechanic: ARM.FSC", "\tMechanic: GONE.FSC"));
  std::unique_ptr<PreviewMotion> motion = read("VIREV1/motion/LOST.FRM");
  ASSERT_NE(motion, nullptr);
  EXPECT_EQ(motion->missingMechas(), std::vector<std::string>{"GONE.FSC"});
  const PreviewFrame frame = motion->frame(30);
  // The object with no design keeps its place and its number 3; only its wireframe is null. Code
  // that goes through a frame's objects must check for that.
  ASSERT_EQ(frame.objects.size(), 3u);
  EXPECT_EQ(frame.objects[2].wireframe, nullptr);
  EXPECT_EQ(frame.objects[2].number, 3);
  // The marker stands where the arm's path puts it, which is in view.
  EXPECT_TRUE(PreviewProjection(frame.camera, 640, 480).project(frame.objects[2].position).visible);
  // Drawing must cope with the null wireframe and still give an image.
  EXPECT_NE(drawPreviewImage(*motion, 30, {}, PreviewImageFormat::kSvg), std::nullopt);
}

TEST_F(PreviewSampleTest, WithoutADisplayTheWindowPointsToOutput) {
  // Japanese by default, English when the environment asks for it.
  sample_.language = "";
  // Without --output the program would have to open a window. It ends with the usage status, and
  // the message names the option that works without a display.
  EXPECT_EQ(sample_.run("preview ../VIREV1/motion/SCENE.FRM"), kExitUsage);
  EXPECT_TRUE(contains(sample_.err, "--output")) << sample_.err;
  EXPECT_TRUE(contains(sample_.err, "ladder: プレビューのウィンドウにはディスプレイが必要です")) << sample_.err;
  sample_.language = "LANGUAGE=en";
  EXPECT_EQ(sample_.run("preview ../VIREV1/motion/SCENE.FRM"), kExitUsage);
  EXPECT_TRUE(contains(sample_.err, "ladder: the preview window needs a display")) << sample_.err;
  EXPECT_TRUE(contains(sample_.err, "--output FILE.png")) << sample_.err;
}

TEST_F(PreviewSampleTest, ArgumentsOutsideTheirRangeAreRefused) {
  // The sample has 60 frames counted from 1, so 0 and 61 are the nearest values outside. The
  // others are a width of zero, a size without a height, a sheet without an output file, a sheet
  // 17 across, an image ending that is not supported, and an input that is not a motion.
  const char* refused[] = {
      "preview ../VIREV1/motion/SCENE.FRM --frame 0 --output ../a.png",
      "preview ../VIREV1/motion/SCENE.FRM --frame 61 --output ../a.png",
      "preview ../VIREV1/motion/SCENE.FRM --size 0x480 --output ../a.png",
      "preview ../VIREV1/motion/SCENE.FRM --size 640 --output ../a.png",
      "preview ../VIREV1/motion/SCENE.FRM --sheet 4x3",
      "preview ../VIREV1/motion/SCENE.FRM --sheet 17x1 --output ../a.png",
      "preview ../VIREV1/motion/SCENE.FRM --output ../a.gif",
      "preview ../VIREV1/mecha/ROBO.SUF --output ../a.png",
  };
  for (const char* arguments : refused) {
    EXPECT_EQ(sample_.run(arguments), kExitUsage) << arguments;
    // Checked after each run, so that a refusal that comes only after the image was written is
    // caught too.
    EXPECT_FALSE(fs::exists(sample_.root / "a.png")) << arguments;
  }
}

}  // namespace

namespace {

// The window on an X server of the test's own, driven with xdotool.
class PreviewWindowTest : public guitest::ShownProgramTest<::testing::Test> {
 protected:
  void SetUp() override {
    // A machine without the tools for showing windows skips the test, whereas a program that was
    // not built fails it.
    if (const std::string missing = missingForShowing(false); !missing.empty()) GTEST_SKIP() << missing;
    const std::string xvfb = programOnPath("Xvfb");
    ASSERT_TRUE(fs::exists(programPath())) << "the program is not built";
    // An array and not a string literal, because mkdtemp writes the folder's final name over the X
    // characters.
    char pattern[] = "/tmp/ladder-preview-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::copy(sourceTree() / "examples", root_, fs::copy_options::recursive);
    // The link lets the program be started as ./ladder from the copied L2 folder, so it works on
    // this copy and not on the source tree.
    fs::create_symlink(programPath(), root_ / "L2/ladder");
    std::ofstream(root_ / "lsan.supp") << kXLibraryLeaks << "leak:libfltk\n";
    server_ = std::make_unique<XvfbServer>(xvfb);
    if (server_->display().empty()) GTEST_SKIP() << "Xvfb did not start";
  }

  // ./ladder preview with arguments, in English, on the test's display.
  void startPreview(const std::vector<std::string>& arguments) {
    // The child changes to the L2 folder, sends both output streams to output.txt and becomes the
    // program. If execv returns, it has failed, and _exit leaves with 127 without running the test
    // process's own exit handlers. In the parent, program_ holds the child's id, or a negative
    // value when the fork failed.
    program_ = ::fork();
    if (program_ == 0) {
      ::chdir((root_ / "L2").c_str());
      const int out = ::open((root_ / "output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
      ::setenv("DISPLAY", server_->display().c_str(), 1);
      ::setenv("LANGUAGE", "en", 1);
      ::setenv("LSAN_OPTIONS", ("suppressions=" + (root_ / "lsan.supp").string()).c_str(), 1);
      // execv wants pointers to non-const characters and a null at the end. The strings belong to
      // the caller's vector, which stays alive until the program replaces the child.
      std::vector<char*> argv{const_cast<char*>("ladder"), const_cast<char*>("preview")};
      for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      ::execv("./ladder", argv.data());
      ::_exit(127);
    }
    ASSERT_GT(program_, 0);
  }

  // The window once its title ends so.
  std::optional<guitest::ShownWindow> titled(const std::string& ending) {
    return waitFor([&ending](const std::vector<guitest::ShownWindow>& windows, guitest::ShownWindow& found) {
      for (const guitest::ShownWindow& window : windows) {
        // The length is checked first because the subtraction below would wrap around for a
        // shorter title. Comparing the end keeps frames apart: "frame 1 / 60" does not match a
        // title that ends in "frame 11 / 60".
        if (window.name.size() >= ending.size() &&
            window.name.compare(window.name.size() - ending.size(), ending.size(), ending) == 0) {
          found = window;
          return true;
        }
      }
      return false;
    });
  }
};

TEST_F(PreviewWindowTest, TheKeysStepThroughTheFramesTheTitleNames) {
  startPreview({"../VIREV1/motion/SCENE.FRM", "--frame", "10"});
  const std::optional<guitest::ShownWindow> window = titled("SCENE.FRM - frame 10 / 60");
  ASSERT_TRUE(window) << contents(root_ / "output.txt");
  EXPECT_GE(window->width, 640);
  // The steps build on one another, starting at frame 10. Right at frame 60 and Left at frame 1
  // must stay where they are and not wrap around; the last step leaves the window at frame 1 for
  // the playing below.
  const struct {
    const char* key;
    const char* title;
  } steps[] = {{"Right", "frame 11 / 60"}, {"Left", "frame 10 / 60"}, {"End", "frame 60 / 60"},
               {"Right", "frame 60 / 60"}, {"Home", "frame 1 / 60"},  {"Left", "frame 1 / 60"}};
  for (const auto& step : steps) {
    // xdotool sends the key to the window that has the focus, so the focus is set and waited for
    // before each key.
    run("xdotool windowfocus --sync " + window->id + " key " + step.key);
    EXPECT_TRUE(titled(step.title)) << step.key << " should show " << step.title;
  }
  // Space plays on from frame 1 and stops again.
  run("xdotool windowfocus --sync " + window->id + " key space");
  // Any frame but the first will do, since the frame reached by the time of a look depends on
  // timing. Only whether the wait succeeded matters, so the found window is not filled in.
  EXPECT_TRUE(waitFor([](const std::vector<guitest::ShownWindow>& windows, guitest::ShownWindow&) {
    for (const guitest::ShownWindow& shown : windows) {
      if (shown.name.find("frame 1 / 60") == std::string::npos && shown.name.find("frame ") != std::string::npos)
        return true;
    }
    return false;
  }));
  run("xdotool windowfocus --sync " + window->id + " key space");
  run("xdotool windowclose " + window->id);
  // Closing the window must end the program by itself with status 0, not by a signal or an error
  // status.
  EXPECT_EQ(ended(), std::optional<int>(0));
}

}  // namespace
