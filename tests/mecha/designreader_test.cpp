// The mecha design reader: placement statements, parents from nested blocks,
// attribute and other comments, annotated values, the saved-state limit,
// camera statements, the header's poses and view settings, units, and the
// search paths of shapes.
#include "mecha/designreader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mechafixture.h"
#include "tests/support/vec3dnear.h"

namespace {

// The expected angles are written in radians, because parts hold radians while design files give
// degrees: rotz( 90 ) is checked as kPi / 2.
const double kPi = std::acos(-1.0);

// Collects the list in its own order, which the tests take to be the order of the statements. The
// pointers are borrowed, so they hold only while the list's owner lives.
std::vector<Parts*> partsOf(const PartsList& list) {
  std::vector<Parts*> parts;
  for (Parts* part = list.first(); part != nullptr; part = part->next) parts.push_back(part);
  return parts;
}

// A version 2.0 design file: two title lines, the header, "#func" and the body.
std::string designFile(const std::string& body, const std::string& header = "") {
  return "/*KIRO-L2 Mecha Designer\nVersion 2.00 (:\n" + header + ":)*/\n#func robo( pose[], p )\n{\n" + body +
         "\n}\n";
}

// Each test writes its body to a file on disk, reads that back with the fixture's settings and
// store, and checks the resulting parts. The store lasts for the whole test, so shapes read by one
// call are still there for the next.
class DesignReaderTest : public MechaFolderTest {
 protected:
  void SetUp() override {
    // The base class makes the temporary root and the folders first; write() needs that root.
    MechaFolderTest::SetUp();
    for (const char* name : {"arm", "body", "a", "b", "c"}) {
      std::string upper = name;
      // File names are upper case and object names lower case, so parts/ARM.SUF holds "arm". The
      // cast to unsigned char keeps toupper defined for any byte value.
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      write("parts/" + upper + ".SUF", triangleObject(name));
    }
  }

  // Reads the body (in a version 2.0 file) along the list loadMecha would give.
  bool read(const std::string& body, MechaDesign& design, const std::string& header = "") {
    // Every call overwrites the same file, so a test may read many bodies one after another. The
    // path is built anew each time and so takes in settings the test changed since the last call.
    std::string file = write("mecha/ROBO.FSC", designFile(body, header));
    Path path = settingsPath();
    path.prepend(file);
    return readMechaDesign(file, path, design, store);
  }

  std::vector<Parts*> readParts(const std::string& body) {
    // Starting from an empty design keeps parts of an earlier body out of the result. The returned
    // pointers belong to design_, so the next readParts call makes those of the previous one
    // unusable.
    design_ = MechaDesign();
    // An ASSERT can't be used here, since it returns without a value and this function returns a
    // vector.
    EXPECT_TRUE(read(body, design_));
    return partsOf(design_.parts);
  }

  MechaDesign design_;
};

TEST_F(DesignReaderTest, PlacesAShapeWithTheBlocksTransformAndScale) {
  auto parts = readParts("{ mov ( 100 0 0 ) rotz( 90 ) scal ( 2 2 2 ) obj arm /* ARM.SUF */ }");
  ASSERT_EQ(parts.size(), 1u);
  expectNear(parts[0]->position, Vec3d{100, 0, 0});
  expectNear(parts[0]->angles, Vec3d{0, 0, kPi / 2});
  EXPECT_EQ(parts[0]->scale, (Vec3d{2, 2, 2}));
  EXPECT_EQ(parts[0]->shape()->name(), "arm");
  EXPECT_EQ(parts[0]->colorIndex, 0);
  EXPECT_EQ(parts[0]->textureIndex, 0);
  EXPECT_EQ(parts[0]->materialIndex, 0);
  EXPECT_EQ(parts[0]->parent, nullptr);
}

// Positions add up through the nesting: body at z 100 and a move by 50 along x put arm at (50, 0,
// 100). Closing that block brings back both the placement and the part to hang from, so b starts
// again from body.
TEST_F(DesignReaderTest, ParentsFollowTheNestingOfBlocks) {
  auto parts = readParts(
      "{ mov ( 0 0 100 ) obj body /* BODY.SUF */\n"
      "  { mov ( 50 0 0 ) obj arm /* ARM.SUF */ obj a /* A.SUF */ }\n"
      "  { rotx( 90 ) obj b /* B.SUF */ }\n"
      "}\n"
      "{ obj c /* C.SUF */ }");
  ASSERT_EQ(parts.size(), 5u);
  Parts *body = parts[0], *arm = parts[1], *a = parts[2], *b = parts[3], *c = parts[4];
  expectNear(arm->position, Vec3d{50, 0, 100});
  EXPECT_EQ(arm->parent, body);
  EXPECT_EQ(a->parent, arm);  // the second part of a block hangs from the first
  EXPECT_EQ(b->parent, body);
  expectNear(b->position, Vec3d{0, 0, 100});
  expectNear(b->angles, Vec3d{kPi / 2, 0, 0});
  EXPECT_EQ(c->parent, nullptr);
  expectNear(c->position, Vec3d{0, 0, 0});
}

TEST_F(DesignReaderTest, TheTokenAfterAnObjectNameIsAlwaysConsumed) {
  // The "}" after "body" does not close the block, so arm still hangs from
  // body inside it; without an attribute comment the file is NAME.SUF.
  auto parts = readParts("{ mov ( 10 0 0 ) obj body } obj arm /* ARM.SUF */ } obj c");
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0]->shape()->name(), "body");
  EXPECT_EQ(parts[1]->parent, parts[0]);
  expectNear(parts[1]->position, Vec3d{10, 0, 0});
  EXPECT_EQ(parts[2]->shape()->name(), "c");
}

TEST_F(DesignReaderTest, AttributeCommentsNameFileColourTextureMaterialAndObject) {
  // The list parameter is auto& so that one lambda can fill three lists of different element
  // types. An entry's index in its list is the number the parts are expected to carry.
  auto named = [](auto& list, std::vector<std::pair<const char*, const char*>> names) {
    list.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      list[i].name = names[i].first;
      list[i].alias = names[i].second;
    }
  };
  named(settings.colors, {{"white", "W"}, {"black", "K"}, {"red", "R"}});
  named(settings.textures, {{"none", "-"}, {"wood", "Mokume"}});
  named(settings.materials, {{"plain", "P"}, {"gloss", "G"}, {"metal", "Kinzoku"}});
  // Neither object in this file is called "x", so the cases that say "obj x" can only find a shape
  // through the last word of the comment.
  write("parts/SHAPES.SUF", triangleObject("left") + triangleObject("right"));

  struct Case {
    const char* statement;
    const char* shapeName;
    int color, texture, material;
  };
  // The words count by position: file, colour, texture, material, object. Names and aliases both
  // match, whatever their case: in the second row "R" is the alias of colour 2, "mokume" that of
  // texture 1 and "KINZOKU" that of material 2. Words left out give index 0.
  const Case cases[] = {
      {"obj body (: BODY.SUF red :)", "body", 2, 0, 0},
      {"obj left /* shapes.suf R mokume KINZOKU */", "left", 2, 1, 2},
      {"obj x /* SHAPES.SUF black wood gloss right */", "right", 1, 1, 1},
      {"obj x (: SHAPES.SUF blue wood gloss right :)", "right", 0, 1, 1},  // no such colour: 0
      {"obj arm /* */", "arm", 0, 0, 0},                                  // an empty comment names no file
      {"obj arm / arm", "arm", 0, 0, 0},                                  // no comment: "/" and "arm" consumed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    auto parts = readParts(std::string("{ ") + c.statement + " }\nobj b /* B.SUF */");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0]->shape()->name(), c.shapeName);
    EXPECT_EQ(parts[0]->colorIndex, c.color);
    EXPECT_EQ(parts[0]->textureIndex, c.texture);
    EXPECT_EQ(parts[0]->materialIndex, c.material);
    // The whole comment was consumed: the next statement is read as usual.
    EXPECT_EQ(parts[1]->shape()->name(), "b");
  }
}

TEST_F(DesignReaderTest, MissingShapesPlaceNothing) {
  // The first file doesn't exist. The second does, but "wrongname" in its comment replaces "arm"
  // as the object to look for, and ARM.SUF has no such object. Reading goes on after both, so a is
  // still placed.
  auto parts = readParts("obj nothing /* NONE.SUF */ obj arm /* ARM.SUF c t m wrongname */ obj a");
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0]->shape()->name(), "a");
}

TEST_F(DesignReaderTest, CommentsByTheirFirstWord) {
  struct Case {
    const char* body;
    std::vector<const char*> shapes;
    Vec3d position;  // of the last part
  };
  const Case cases[] = {
      {"/* begin Combined Parts */ obj a /* A.SUF */ { mov ( 5 5 5 ) /* end   Combined Parts */ obj b /* B.SUF */",
       {"b"},
       {0, 0, 0}},
      // Any other first word is consumed unexamined; the rest are ordinary tokens.
      {"/* mov ( 1 2 3 ) */ obj a /* A.SUF */", {"a"}, {0, 0, 0}},
      {"/* note mov ( 1 2 3 ) */ obj a /* A.SUF */", {"a"}, {1, 2, 3}},
      {"/* obj b /* B.SUF */ */ obj a /* A.SUF */", {"a"}, {0, 0, 0}},
      // A "/" that opens no comment is dropped and the next token read in its place.
      {"/ obj a /* A.SUF */ / / obj b /* B.SUF */", {"a", "b"}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    auto parts = readParts(c.body);
    ASSERT_EQ(parts.size(), c.shapes.size());
    for (std::size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(parts[i]->shape()->name(), c.shapes[i]);
    // back() needs a part to exist: the size check above ensures it, as each case lists at least
    // one shape.
    expectNear(parts.back()->position, c.position);
  }
}

TEST_F(DesignReaderTest, VectorAndAngleForms) {
  struct Case {
    const char* statements;
    Vec3d position;
    Vec3d angles;  // degrees
  };
  // A value in "(: :)" counts and the "\" expression after it is passed over. An angle needs
  // exactly one number, so "30 40" turns nothing, while a vector fills up with zeros from the
  // first missing or unreadable number on. Moves add up, 1 + 10 = 11, and run along the axes as
  // already turned: after rotz( 90 ) a move of 10 along x ends at (0, 10, 0).
  const Case cases[] = {
      {"mov ( (: 10 20 30 :) \\(pose[(p+0)]),(pose[(p+1)]),(pose[(p+2)])\\ ) "
       "rotz( (: 45 :) \\pose[(p+3)]\\ )",
       {10, 20, 30},
       {0, 0, 45}},
      {"rotx( 30 40 )", {}, {0, 0, 0}},
      {"rotx( -30 )", {}, {-30, 0, 0}},
      {"roty( .5e2 )", {}, {0, 50, 0}},
      {"rotx 30", {}, {0, 0, 0}},
      {"rotx( x )", {}, {0, 0, 0}},
      {"mov ( 1 2 )", {1, 2, 0}, {}},
      {"mov ( 1 two 3 )", {1, 0, 0}, {}},
      {"mov ( )", {}, {}},
      {"mov 7 ( 1 2 3 )", {}, {}},
      {"mov ( 1 2 3 ) mov ( 10 0 0 )", {11, 2, 3}, {}},
      {"rotz( 90 ) mov ( 10 0 0 )", {0, 10, 0}, {0, 0, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statements);
    auto parts = readParts(std::string("{ ") + c.statements + " obj a /* A.SUF */ }");
    ASSERT_EQ(parts.size(), 1u);
    expectNear(parts[0]->position, c.position);
    expectNear(parts[0]->angles, c.angles * (kPi / 180));
  }
}

TEST_F(DesignReaderTest, ScaleIsResetByABlockAndNotRestoredAfterIt) {
  // Unlike the placement, the scale isn't part of what a block saves. The opening brace sets it to
  // 1, so a loses the 3 given outside, and the closing brace leaves it alone, so the 2 from inside
  // the block still applies to b.
  auto parts = readParts(
      "scal ( 3 3 3 ) { obj a /* A.SUF */ }\n"
      "{ scal ( 2 2 2 ) } obj b /* B.SUF */");
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0]->scale, (Vec3d{1, 1, 1}));
  EXPECT_EQ(parts[1]->scale, (Vec3d{2, 2, 2}));
}

TEST_F(DesignReaderTest, CameraStatements) {
  // "eye" and "target" take the placement in force where they stand, and neither adds a part to
  // the list.
  auto parts = readParts("{ mov ( 0 0 1000 ) eye deg( 45 ) } { mov ( 10 0 0 ) target }");
  EXPECT_TRUE(parts.empty());
  CameraParts& camera = *design_.camera;
  EXPECT_NEAR(camera.viewAngle(), kPi / 4, 1e-15);
  EXPECT_EQ(camera.eye(), (Vec3d{0, 0, 1000}));
  EXPECT_EQ(camera.target(), (Vec3d{10, 0, 0}));
  // The camera's scale grows with the distance from eye to target: from (0, 0, 1000) to (10, 0, 0)
  // that is about 1000.05, which gives about 2.0001.
  EXPECT_NEAR(camera.scale.x, 0.002 * std::sqrt(100.0 + 1e6), 1e-12);

  // Anything but "deg" after "eye" is consumed and leaves the view angle.
  parts = readParts("{ mov ( 5 0 0 ) eye obj a /* A.SUF */ }");
  ASSERT_EQ(parts.size(), 0u);
  // The reference taken above belongs to the earlier design, so the camera is fetched again from
  // design_.
  EXPECT_NEAR(design_.camera->viewAngle(), kPi / 3, 1e-15);
  EXPECT_EQ(design_.camera->eye(), (Vec3d{5, 0, 0}));
  EXPECT_EQ(design_.camera->target(), (Vec3d{0, 0, 0}));
}

TEST_F(DesignReaderTest, TheDefaultCameraAndNoPartsWithoutABody) {
  // The text has no "#func", so its "obj" statement is never reached as part of a body, while the
  // pose line before it is still read.
  std::string file = write("mecha/NOBODY.FSC", "/* title\nversion\nPose:\n1: sit ( 0 0 )\nobj a /* A.SUF */\n");
  Path path = settingsPath();
  path.prepend(file);
  MechaDesign design;
  ASSERT_TRUE(readMechaDesign(file, path, design, store));
  EXPECT_TRUE(design.parts.empty());
  EXPECT_EQ(design.camera->eye(), (Vec3d{1000, 0, 500}));
  EXPECT_EQ(design.camera->target(), (Vec3d{}));
  EXPECT_NEAR(design.camera->viewAngle(), kPi / 3, 1e-15);
  // The count is one more than the highest slot filled, so slot 1 alone gives 2 and slot 0 stays
  // unnamed.
  EXPECT_EQ(design.poses.count, 2);
  EXPECT_EQ(design.poses.names[1], "sit");
}

TEST_F(DesignReaderTest, AnUnopenableFileFailsButStillGetsACamera) {
  // A file of zero bytes is refused just like one that doesn't exist. The default camera is set in
  // both cases, so callers find one even after a failure.
  for (const std::string& file : {path("mecha/MISSING.FSC"), write("mecha/EMPTY.FSC", "")}) {
    MechaDesign design;
    EXPECT_FALSE(readMechaDesign(file, settingsPath(), design, store));
    ASSERT_TRUE(design.camera);
    EXPECT_EQ(design.camera->eye(), (Vec3d{1000, 0, 500}));
  }
}

TEST_F(DesignReaderTest, Only127BlockStatesAreSaved) {
  // Inside the 127th block the placement moves by 5; the 128th block is not
  // saved, so its "}" restores the state saved when the 127th opened.
  std::string body(127, '{');
  // The inner pair is the 128th level, and the closing braces match the opening ones in number, so
  // only the missing save affects the result.
  body += " mov ( 5 0 0 ) { mov ( 1 0 0 ) } obj a /* A.SUF */ ";
  body += std::string(127, '}');
  body += " obj b /* B.SUF */";
  auto parts = readParts(body);
  ASSERT_EQ(parts.size(), 2u);
  // The move by 5 came after the 127th state was saved, so it is lost together with the move by 1.
  expectNear(parts[0]->position, Vec3d{0, 0, 0});
  // The body goes on after the blocks closed.
  EXPECT_EQ(parts[1]->parent, nullptr);

  // 127 levels are saved exactly.
  body = std::string(126, '{') + " mov ( 5 0 0 ) { mov ( 1 0 0 ) } obj a /* A.SUF */ " + std::string(126, '}');
  // Here the inner block is the 127th and is saved, so its closing brace takes back only the move
  // by 1 and leaves the 5.
  parts = readParts(body);
  ASSERT_EQ(parts.size(), 1u);
  expectNear(parts[0]->position, Vec3d{5, 0, 0});
}

TEST_F(DesignReaderTest, LightBlocksAreSkippedWithNestedParentheses) {
  // The skipping has to count parentheses: the ")" after "2 3" closes only the inner pair, so b is
  // still inside the light block. Stopping at that first ")" would place b as well.
  auto parts = readParts("light pal ( 1 ( 2 3 ) obj b /* B.SUF */ ) obj a /* A.SUF */");
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0]->shape()->name(), "a");
}

TEST_F(DesignReaderTest, HeaderPosesAndViewSettings) {
  // Slot 0 is given twice and the later name wins. Slot 32 lies past the last slot, 31, and its
  // line is dropped without disturbing the "Info:" lines after it.
  std::string header =
      "Parts: BODY.SUF\n"
      "Pose:\n"
      "0: stand ( 0 0 )\n"
      "2: run ( 1 2 ( 5 0 0 ) ( 0 90 0 ) ( 0 0 45 ) )\n"
      "0: stay ( 0 0 )\n"
      "32: beyond ( 0 0 )\n"
      "Info:\n"
      "\tMeshFlag: 1\n"
      "\tGridSpacing: 50\n";
  MechaDesign design;
  ASSERT_TRUE(read("obj a /* A.SUF */", design, header));
  // Slot 2 is the highest one kept, hence 3; the dropped slot 32 doesn't raise the count.
  EXPECT_EQ(design.poses.count, 3);
  EXPECT_EQ(design.poses.names[0], "stay");
  EXPECT_FALSE(design.poses.names[1].has_value());
  EXPECT_EQ(design.poses.parameters[1].count, 0);
  EXPECT_EQ(design.poses.names[2], "run");
  const Mechanic::Parameter& run = design.poses.parameters[2];
  // The leading "1 2" of the pose announces one position and two rotations, 1 + 2 = 3 entries,
  // positions first. Positions keep their numbers, while rotations turn from degrees into radians.
  ASSERT_EQ(run.count, 3);
  EXPECT_EQ(run.positionCount, 1);
  EXPECT_EQ(run.entryOrZero(0), (Vec3d{5, 0, 0}));
  expectNear(run.entryOrZero(1), Vec3d{0, kPi / 2, 0});
  EXPECT_FALSE(design.poses.names[31].has_value());

  // The presence mask has one bit per setting found in the header, so exactly the two settings
  // given are marked.
  EXPECT_EQ(design.viewSettings.presence, ScreenInfo::kMeshFlag | ScreenInfo::kGridSpacing);
  EXPECT_EQ(design.viewSettings.GridSpacing, 50);
  EXPECT_EQ(partsOf(design.parts).size(), 1u);
}

TEST_F(DesignReaderTest, Version11FilesStartTheBodyAtFram) {
  // This older form has no "(:" in its header and no "#func". The brace after "fram" opens the
  // body itself, as the brace after "#func" does in designFile, so its partner ends the reading
  // before b.
  std::string file = write("mecha/OLD.FSC",
                           "/* KIRO-L1 Mecha Designer\nVersion 1.10\nParts: A.SUF */\n"
                           "fram { obj a /* A.SUF */ } obj b /* B.SUF */");
  Path path = settingsPath();
  path.prepend(file);
  MechaDesign design;
  ASSERT_TRUE(readMechaDesign(file, path, design, store));
  auto parts = partsOf(design.parts);
  ASSERT_EQ(parts.size(), 1u);  // the "}" at depth 0 ended the body
  EXPECT_EQ(parts[0]->shape()->name(), "a");
}

TEST_F(DesignReaderTest, ShapesAreSearchedInPartsDirThenSimplePartsDirThenTheDesignsFolder) {
  write("mecha/LOCAL.SUF", triangleObject("local", 1));
  write("simple/LOCAL.SUF", triangleObject("local", 2));
  write("parts/LOCAL.SUF", triangleObject("local", 3));
  // Each file's triangle has a different size, and the size shows up as the box's maxX, so the
  // number tells which folder the shape came from. Removing the winner after each round lets the
  // next folder in the order win.
  for (int expected : {3, 2, 1}) {
    // Without this the shape cached in the round before could be used again, and the removed file
    // would not be missed.
    store.shapes.clear();
    auto parts = readParts("obj local");
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->shape()->wireframe().box.maxX, expected);
    // The last round removes the file in "simple" a second time, which does no harm because
    // remove() ignores errors.
    remove(expected == 3 ? "parts/LOCAL.SUF" : "simple/LOCAL.SUF");
  }
}

TEST_F(DesignReaderTest, UnitsPlaceACopyOfTheirMechaWithScaleAndOffset) {
  write("mecha/ARM.FSC", designFile("{ mov ( 0 0 10 ) obj arm /* ARM.SUF */ }"));
  write("connection/JOINT.L2C", designFile("obj a /* A.SUF */"));
  auto parts = readParts(
      "{ mov ( 0 0 100 ) obj body /* BODY.SUF */\n"
      "  { mov ( 50 0 0 ) /* Unit */ { scal ( 2 2 2 ) mov ( 10 0 0 ) /* ARM.FSC */ } }\n"
      "  { /* Unit */ (: joint.l2c :) obj b /* B.SUF */ }\n"
      "  /* Unit */ { /* MISSING.FSC */ }\n"
      "}");
  // The unit whose file is missing places no part, which leaves body, the two units and b.
  ASSERT_EQ(parts.size(), 4u);
  Parts *body = parts[0], *arm = parts[1], *joint = parts[2], *b = parts[3];
  ASSERT_TRUE(arm->shape()->isMechanic());
  // The cast is valid only because the check above stops the test when the shape is not a mecha.
  const Mechanic& armMecha = static_cast<const Mechanic&>(*arm->shape());
  EXPECT_EQ(armMecha.name(), "arm");
  EXPECT_EQ(armMecha.partCount(), 1);
  EXPECT_EQ(arm->parent, body);
  expectNear(arm->position, Vec3d{50, 0, 100});  // the unit's own "mov" is its offset only
  EXPECT_EQ(arm->scale, (Vec3d{2, 2, 2}));
  // The offset is the unit's own move with its sign reversed, so mov ( 10 0 0 ) gives -10.
  EXPECT_EQ(arm->offset, (Vec3d{-10, 0, 0}));

  ASSERT_TRUE(joint->shape()->isMechanic());
  EXPECT_EQ(static_cast<const Mechanic&>(*joint->shape()).name(), "joint");
  EXPECT_EQ(joint->parent, body);
  // A unit becomes the part to hang from just as a shape does, so the next object in its block is
  // its child.
  EXPECT_EQ(b->parent, joint);

  // The part holds a copy; the cache holds the loaded mecha itself.
  Mechanic* cached = store.mechas.find(path("mecha/ARM.FSC"));
  ASSERT_NE(cached, nullptr);
  EXPECT_NE(cached, arm->shape());
  // One reference means that the cache alone holds the loaded mecha; the part in the design
  // doesn't share it.
  EXPECT_EQ(cached->referenceCount(), 1);
}

TEST_F(DesignReaderTest, LongTokensAndNamesAreCut) {
  // A 140-byte object name reaches the reader cut to 119 bytes and is then
  // significant to 31, as in the shape file, so the two still meet.
  std::string longName(140, 'q');
  write("parts/LONG.SUF", triangleObject(longName));
  auto parts = readParts("obj " + longName + " /* LONG.SUF */ obj a /* A.SUF */");
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0]->shape()->name(), std::string(31, 'q'));
  // The 140 - 119 = 21 bytes cut off are discarded with their token. Read as a token of their own,
  // they would be consumed in place of the attribute comment, and LONG.SUF would not be found.
  EXPECT_EQ(parts[1]->shape()->name(), "a");
}

}  // namespace
