// Mechas and the mecha cache: one entry per file whatever the case of its name,
// shape files named as mechas, failed loads, cycles through units, copies with
// remapped parents, default and applied parameters, names and the wireframe.
#include "mecha/mechanic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "mecha/designreader.h"
#include "mechafixture.h"
#include "platform/sjis.h"
#include "platform/ui.h"
#include "tests/support/vec3dnear.h"

namespace {

const double kPi = std::acos(-1.0);

std::vector<Parts*> partsOf(const Mechanic& mecha) {
  std::vector<Parts*> parts;
  for (Parts* part = mecha.parts().first(); part != nullptr; part = part->next) parts.push_back(part);
  return parts;
}

std::string designFile(const std::string& body, const std::string& header = "") {
  return "/*KIRO-L2 Mecha Designer\nVersion 2.00 (:\n" + header + ":)*/\n#func m( pose[], p )\n{\n" + body + "\n}\n";
}

// A chooser the tests answer; it records the filters it was shown with.
class Chooser : public PathUserInterface {
 public:
  platform::TWindow* mainWindow() override { return &window; }
  std::string applicationName() override { return "KIRO-L1 to L2 Converter"; }
  int chooseFileL2(const platform::ChooserRequest& request, std::string& chosen) override {
    filters.emplace_back(request.filter);
    chosen = choice;
    return choice.empty() ? 2 : 1;
  }
  platform::TWindow window{nullptr, "main"};
  std::string choice;
  std::vector<std::string> filters;
};

class MechanicTest : public MechaFolderTest {
 protected:
  void SetUp() override {
    MechaFolderTest::SetUp();
    for (const char* name : {"ARM", "BODY", "A", "B", "C"}) {
      std::string lower = name;
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      write(std::string("parts/") + name + ".SUF", triangleObject(lower));
    }
  }

  Path searchPath() {
    Path path = settingsPath();
    path.useQuestions(questions_);
    if (!path_.empty()) path.append(path_);
    return path;
  }

  std::string path_ = "";
  PathUserInterface* questions_ = nullptr;
};

TEST_F(MechanicTest, OneCacheEntryPerFileWhateverTheCaseOfItsName) {
  write("mecha/ROBO.FSC", designFile("obj body /* BODY.SUF */"));
  Ref<Mechanic> first = loadMecha("robo.fsc", searchPath(), store);
  Ref<Mechanic> second = loadMecha("ROBO.FSC", searchPath(), store);
  ASSERT_TRUE(first);
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(store.mechas.size(), 1u);
  EXPECT_EQ(first->referenceCount(), 3);  // the cache's and ours

  // Each user takes its own copy, which is not cached.
  Ref<Mechanic> copy = Mechanic::copyOf(*first);
  EXPECT_NE(copy.get(), first.get());
  EXPECT_EQ(copy->referenceCount(), 1);
  EXPECT_EQ(copy->name(), "robo");
  EXPECT_EQ(copy->fileName(), first->fileName());
  EXPECT_EQ(store.mechas.size(), 1u);

  second.reset();
  first.reset();
  Mechanic* cached = store.mechas.find(path("mecha/ROBO.FSC"));
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->referenceCount(), 1);
}

TEST_F(MechanicTest, AShapeFileNamedAsAMechaGivesOnePartAtTheOrigin) {
  write("mecha/BODY.SUF", triangleObject("body") + triangleObject("other"));
  Ref<Mechanic> mecha = loadMecha("BODY.SUF", searchPath(), store);
  ASSERT_TRUE(mecha);
  EXPECT_EQ(mecha->name(), "body");
  EXPECT_EQ(mecha->fileName(), path("mecha/BODY.SUF"));
  ASSERT_EQ(mecha->partCount(), 1);
  Parts& part = *mecha->parts().first();
  EXPECT_EQ(part.shape()->name(), "body");
  EXPECT_EQ(part.position, Vec3d{});
  EXPECT_EQ(part.angles, Vec3d{});
  EXPECT_EQ(part.scale, (Vec3d{1, 1, 1}));
  EXPECT_EQ(part.parent, nullptr);
  EXPECT_EQ(mecha->camera().eye(), (Vec3d{1000, 0, 0}));
  EXPECT_EQ(mecha->camera().target(), Vec3d{});
  EXPECT_EQ(mecha->poses().count, 0);
  EXPECT_FALSE(mecha->hasUnits());
}

TEST_F(MechanicTest, FailedLoadsAreNotCachedAndNeverAskForShapeFiles) {
  Chooser chooser;
  questions_ = &chooser;
  // A missing shape file is looked up quietly; the script has no answer, so
  // a question would fail the test.
  EXPECT_FALSE(loadMecha("GONE.SUF", searchPath(), store));
  // A file that holds no shape gives no mecha either.
  write("mecha/EMPTY.SUF", "nothing here");
  EXPECT_FALSE(loadMecha("EMPTY.SUF", searchPath(), store));
  EXPECT_EQ(store.mechas.size(), 0u);

  // A missing design file is asked for; No gives nothing and nothing cached.
  script.answerMessageBox(platform::kIdNo);
  EXPECT_FALSE(loadMecha("LATER.FSC", searchPath(), store));
  EXPECT_EQ(store.mechas.size(), 0u);

  // Once the file exists it is read.
  write("mecha/LATER.FSC", designFile("obj a /* A.SUF */"));
  Ref<Mechanic> later = loadMecha("LATER.FSC", searchPath(), store);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->partCount(), 1);
  EXPECT_EQ(store.mechas.size(), 1u);

  // A design file that opens is a mecha, even with nothing in it.
  write("mecha/BLANK.FSC", "\n");
  Ref<Mechanic> blank = loadMecha("BLANK.FSC", searchPath(), store);
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->partCount(), 0);
  EXPECT_EQ(blank->camera().eye(), (Vec3d{1000, 0, 500}));
}

TEST_F(MechanicTest, AMissingUnitIsAskedForOnceAndTheChoiceIsUsed) {
  write("elsewhere/ARM2.FSC", designFile("obj arm /* ARM.SUF */"));
  write("mecha/ROBO.FSC", designFile("obj body /* BODY.SUF */ /* Unit */ { /* ARM.FSC */ } /* Unit */ { /* ARM.FSC */ }"));
  Chooser chooser;
  chooser.choice = path("elsewhere/ARM2.FSC");
  questions_ = &chooser;
  script.answerMessageBox(platform::kIdYes);

  Ref<Mechanic> robo = loadMecha("ROBO.FSC", searchPath(), store);
  ASSERT_TRUE(robo);
  auto parts = partsOf(*robo);
  ASSERT_EQ(parts.size(), 3u);
  ASSERT_TRUE(parts[1]->shape()->isMechanic());
  EXPECT_EQ(static_cast<Mechanic*>(parts[1]->shape())->name(), "arm2");
  EXPECT_TRUE(parts[2]->shape()->isMechanic());
  EXPECT_TRUE(robo->hasUnits());
  ASSERT_EQ(chooser.filters.size(), 1u);
  EXPECT_EQ(chooser.filters[0], platform::sjis("メカデザインファイル(*.l2p)|*.l2p|"));
  ASSERT_EQ(script.messageBoxes().size(), 1u);
}

TEST_F(MechanicTest, ADesignReachingItselfThroughItsUnitsIsCutThere) {
  write("mecha/A.FSC", designFile("obj a /* A.SUF */ /* Unit */ { /* B.FSC */ }"));
  write("mecha/B.FSC", designFile("obj b /* B.SUF */ /* Unit */ { /* A.FSC */ }"));
  write("mecha/SELF.FSC", designFile("obj c /* C.SUF */ /* Unit */ { /* self.fsc */ } obj a /* A.SUF */"));

  Ref<Mechanic> a = loadMecha("A.FSC", searchPath(), store);
  ASSERT_TRUE(a);
  auto parts = partsOf(*a);
  ASSERT_EQ(parts.size(), 2u);
  ASSERT_TRUE(parts[1]->shape()->isMechanic());
  const Mechanic& b = static_cast<const Mechanic&>(*parts[1]->shape());
  EXPECT_EQ(b.name(), "b");
  // B's unit A was being read further up the chain: it places no part.
  EXPECT_EQ(b.partCount(), 1);
  EXPECT_FALSE(b.hasUnits());
  EXPECT_EQ(store.mechas.size(), 2u);

  Ref<Mechanic> self = loadMecha("SELF.FSC", searchPath(), store);
  ASSERT_TRUE(self);
  auto selfParts = partsOf(*self);
  ASSERT_EQ(selfParts.size(), 2u);
  EXPECT_EQ(selfParts[1]->shape()->name(), "a");
  EXPECT_EQ(selfParts[1]->parent, selfParts[0]);
  EXPECT_FALSE(self->hasUnits());
}

class PosedMechanicTest : public MechanicTest {
 protected:
  void SetUp() override {
    MechanicTest::SetUp();
    write("mecha/ARM.FSC", designFile("{ mov ( 0 0 10 ) obj arm /* ARM.SUF */ }"));
    // body (root), the arm unit hanging from it turned 90 degrees about Z, a
    // hand on the arm, and a second root c.
    write("mecha/ROBO.FSC",
          designFile("{ mov ( 0 0 100 ) obj body /* BODY.SUF */\n"
                     "  { mov ( 50 0 0 ) rotz( 90 ) /* Unit */ { /* ARM.FSC */ }\n"
                     "    { mov ( 10 0 0 ) obj a /* A.SUF */ } } }\n"
                     "{ mov ( 10 20 30 ) roty( 45 ) obj c /* C.SUF */ }"));
    robo_ = loadMecha("ROBO.FSC", searchPath(), store);
    ASSERT_TRUE(robo_);
    ASSERT_EQ(robo_->partCount(), 4);
  }

  Ref<Mechanic> robo_;
};

TEST_F(PosedMechanicTest, CopiesHaveTheirOwnPartsWithParentsRemapped) {
  Ref<Mechanic> copy = Mechanic::copyOf(*robo_);
  auto source = partsOf(*robo_);
  auto copied = partsOf(*copy);
  ASSERT_EQ(copied.size(), 4u);
  for (std::size_t i = 0; i < copied.size(); ++i) {
    EXPECT_NE(copied[i], source[i]);
    EXPECT_EQ(copied[i]->position, source[i]->position);
  }
  EXPECT_EQ(copied[0]->parent, nullptr);
  EXPECT_EQ(copied[1]->parent, copied[0]);
  EXPECT_EQ(copied[2]->parent, copied[1]);
  EXPECT_EQ(copied[3]->parent, nullptr);
  // Plain shapes are shared, units copied.
  EXPECT_EQ(copied[0]->shape(), source[0]->shape());
  EXPECT_NE(copied[1]->shape(), source[1]->shape());
  EXPECT_TRUE(copied[1]->shape()->isMechanic());
  EXPECT_TRUE(copy->hasUnits());
  EXPECT_EQ(copy->camera().eye(), robo_->camera().eye());
  EXPECT_NE(&copy->camera(), &robo_->camera());

  // Posing the copy leaves the original as it was.
  Mechanic::Parameter pose = copy->defaultParameter();
  pose.entries[0] = Vec3d{1, 2, 3};
  copy->applyParameter(pose);
  EXPECT_EQ(copied[0]->position, (Vec3d{1, 2, 3}));
  EXPECT_EQ(source[0]->position, (Vec3d{0, 0, 100}));
}

// A copy takes its wireframe and its parts' transformed vertices from a source
// that is up to date, and builds them from its parts when the source is posed
// and not yet rebuilt: either way they are what rebuilding the copy gives.
TEST_F(PosedMechanicTest, ACopysWireframeIsTheOneItsPartsGive) {
  auto expectRebuilt = [](Mechanic& copy) {
    Wireframe taken = copy.wireframe();
    std::vector<std::vector<std::int32_t>> transformed;
    for (Parts* part : partsOf(copy)) {
      transformed.insert(transformed.end(), {part->transformedX, part->transformedY, part->transformedZ});
    }
    copy.updateWireframe();
    const Wireframe& rebuilt = copy.wireframe();
    EXPECT_EQ(taken.x, rebuilt.x);
    EXPECT_EQ(taken.y, rebuilt.y);
    EXPECT_EQ(taken.z, rebuilt.z);
    EXPECT_EQ(taken.edgeFrom, rebuilt.edgeFrom);
    EXPECT_EQ(taken.box, rebuilt.box);
    EXPECT_EQ(taken.triangleCount, rebuilt.triangleCount);
    std::size_t i = 0;
    for (Parts* part : partsOf(copy)) {
      EXPECT_EQ(transformed[i++], part->transformedX);
      EXPECT_EQ(transformed[i++], part->transformedY);
      EXPECT_EQ(transformed[i++], part->transformedZ);
    }
  };
  Ref<Mechanic> fresh = Mechanic::copyOf(*robo_);
  expectRebuilt(*fresh);

  // Posed and copied before anyone looked at its wireframe again.
  Ref<Mechanic> posed = Mechanic::copyOf(*robo_);
  Mechanic::Parameter pose = posed->defaultParameter();
  pose.entries[0] = Vec3d{40, -20, 70};
  pose.entries[pose.count - 1] = Vec3d{0.5, 0.25, 1.0};
  posed->applyParameter(pose);
  Ref<Mechanic> copyOfPosed = Mechanic::copyOf(*posed);
  expectRebuilt(*copyOfPosed);
  EXPECT_NE(copyOfPosed->wireframe().x, robo_->wireframe().x);
}

TEST_F(PosedMechanicTest, DefaultParameterHoldsRootPositionsAndRelativeRotations) {
  Mechanic::Parameter pose = robo_->defaultParameter();
  ASSERT_EQ(pose.count, 6);
  EXPECT_EQ(pose.positionCount, 2);
  EXPECT_EQ(pose.rotationCount, 4);
  expectNear(pose.entryOrZero(0), Vec3d{0, 0, 100});
  expectNear(pose.entryOrZero(1), Vec3d{10, 20, 30});
  expectNear(pose.entryOrZero(2), Vec3d{0, 0, 0});           // body
  expectNear(pose.entryOrZero(3), Vec3d{0, 0, kPi / 2});     // the arm, relative to body
  expectNear(pose.entryOrZero(4), Vec3d{0, 0, 0});           // a, relative to the arm
  expectNear(pose.entryOrZero(5), Vec3d{0, kPi / 4, 0});     // c, a root
}

TEST_F(PosedMechanicTest, ApplyingAParameterMovesRootsAndTurnsChildrenWithTheirParents) {
  auto parts = partsOf(*robo_);
  Mechanic::Parameter pose;
  pose.positionCount = 1;
  pose.rotationCount = 1;
  pose.append(Vec3d{0, 0, 0});
  pose.append(Vec3d{0, 0, kPi / 2});  // body turns 90 degrees about Z
  robo_->applyParameter(pose);

  expectNear(parts[0]->position, Vec3d{0, 0, 0});
  expectNear(parts[0]->angles, Vec3d{0, 0, kPi / 2});
  // The arm keeps its offset in the body's frame and its relative turn.
  expectNear(parts[1]->position, Vec3d{0, 50, 0});
  expectNear(applyToVector(fromEulerAngles(parts[1]->angles), Vec3d{1, 0, 0}), Vec3d{-1, 0, 0});
  // a, 10 along the arm's X axis, follows.
  expectNear(parts[2]->position, Vec3d{-10, 50, 0});
  // The second root had no entries: it stays where and as it was.
  expectNear(parts[3]->position, Vec3d{10, 20, 30});
  expectNear(parts[3]->angles, Vec3d{0, kPi / 4, 0});

  // The relative rotations not given were kept: the default parameter now
  // holds the new root pose and the old relative turns.
  Mechanic::Parameter after = robo_->defaultParameter();
  expectNear(after.entryOrZero(3), Vec3d{0, 0, kPi / 2});
  expectNear(after.entryOrZero(5), Vec3d{0, kPi / 4, 0});

  // A parameter without entries changes nothing.
  robo_->applyParameter(Mechanic::Parameter());
  expectNear(parts[2]->position, Vec3d{-10, 50, 0});
}

TEST_F(PosedMechanicTest, TheDefaultParameterAppliedBackChangesNothing) {
  auto parts = partsOf(*robo_);
  std::vector<Vec3d> positions, angles;
  for (Parts* part : parts) {
    positions.push_back(part->position);
    angles.push_back(part->angles);
  }
  robo_->applyParameter(robo_->defaultParameter());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    expectNear(parts[i]->position, positions[i]);
    expectNear(parts[i]->angles, angles[i]);
  }
}

TEST_F(PosedMechanicTest, TheWireframeFollowsAPoseWhenItIsNextLookedAt) {
  ASSERT_EQ(robo_->wireframe().z[0], 100);
  Mechanic::Parameter raised = robo_->defaultParameter();
  raised.entries[0].z += 50;  // the body, the first root
  robo_->applyParameter(raised);
  EXPECT_EQ(robo_->wireframe().z[0], 150);
  robo_->applyParameter(robo_->defaultParameter());
  EXPECT_EQ(robo_->wireframe().z[0], 150);
}

TEST_F(PosedMechanicTest, TheWireframeJoinsThePartsPlacedShapes) {
  const Wireframe& w = robo_->wireframe();
  // Three triangles and the arm unit's triangle.
  ASSERT_EQ(w.vertexCount(), 12);
  ASSERT_EQ(w.edgeCount(), 12);
  EXPECT_EQ(w.edgeFrom[3], 3);  // the unit's edges follow the body's vertices
  // The body's triangle at height 100.
  EXPECT_EQ(w.z[0], 100);
  EXPECT_EQ(w.x[1], 10);
  EXPECT_EQ(w.box.maxZ, 110);
}

TEST_F(MechanicTest, NamesAndFileNamesBeyondTheirFields) {
  EXPECT_EQ(Mechanic::nameForFile("C:\\DATA\\MECHA\\Robo.Arm.FSC"), "robo");
  EXPECT_EQ(Mechanic::nameForFile("Robo"), "robo");
  EXPECT_EQ(Mechanic::nameForFile(std::string(40, 'M') + ".FSC"), std::string(31, 'm'));
  // Two-byte characters are kept as they are and never cut in half.
  EXPECT_EQ(Mechanic::nameForFile(std::string(30, 'A') + "\x83\x41.FSC"), std::string(30, 'a'));
  EXPECT_EQ(Mechanic::nameForFile("\x83\x41\x83\x5C.FSC"), "\x83\x41\x83\x5C");

  write("mecha/Robo.Arm.FSC", designFile(""));
  Ref<Mechanic> robo = loadMecha("Robo.Arm.FSC", searchPath(), store);
  ASSERT_TRUE(robo);
  EXPECT_EQ(robo->name(), "robo");

  // A full file name beyond 255 bytes is refused rather than cut.
  std::string deep = "mecha/" + std::string(120, 'd') + "/" + std::string(120, 'e') + "/X.FSC";
  std::string deepFile = write(deep, designFile("obj a /* A.SUF */"));
  ASSERT_GT(deepFile.size(), Object::kFileNameCapacity);
  EXPECT_FALSE(loadMecha(deepFile, searchPath(), store));
  EXPECT_EQ(store.mechas.size(), 1u);
}

TEST_F(MechanicTest, PoseInfoCopiesTheSlotsInUse) {
  Mechanic::PoseInfo source;
  source.count = 2;
  source.names[0] = "stand";
  source.parameters[1].append(Vec3d{1, 2, 3});
  source.names[5] = "stale";

  Mechanic::PoseInfo target;
  target.names[4] = "old";
  target = source;
  EXPECT_EQ(target.count, 2);
  EXPECT_EQ(target.names[0], "stand");
  EXPECT_FALSE(target.names[1].has_value());
  EXPECT_EQ(target.parameters[1].count, 1);
  EXPECT_FALSE(target.names[4].has_value());
  EXPECT_FALSE(target.names[5].has_value());
}

TEST_F(MechanicTest, UnitsAreLookedUpAlongTheCallersPath) {
  // A unit beside its design file is found through the design's own folder,
  // and a connection unit in ConnectionDir.
  write("designs/ROBO.FSC", designFile("/* Unit */ { /* SIDE.FSC */ } /* Unit */ { (: JOINT.L2C :) }"));
  write("designs/SIDE.FSC", designFile("obj a /* A.SUF */"));
  write("connection/JOINT.L2C", designFile("obj b /* B.SUF */"));
  path_ = path("designs");
  Ref<Mechanic> robo = loadMecha("ROBO.FSC", searchPath(), store);
  ASSERT_TRUE(robo);
  auto parts = partsOf(*robo);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(static_cast<Mechanic*>(parts[0]->shape())->name(), "side");
  EXPECT_EQ(static_cast<Mechanic*>(parts[1]->shape())->name(), "joint");
  EXPECT_EQ(parts[1]->parent, parts[0]);
}

TEST_F(MechanicTest, TheSampleInstallationsRoboLoads) {
  const char* source = std::getenv("LADDER_SOURCE_DIR");
  if (source == nullptr) GTEST_SKIP() << "LADDER_SOURCE_DIR is not set";
  std::string mechaDir = platform::fromHostPath(std::string(source) + "/examples/VIREV1/mecha") + "\\";
  // Empty L2 parts folders, so the sample's own shapes are found beside its designs.
  settings.PartsDir = folder("noparts");
  settings.SimplePartsDir = settings.PartsDir;
  settings.colors.resize(3);
  settings.colors[0].name = platform::sjis("白");
  settings.colors[1].name = platform::sjis("赤");
  settings.colors[2].name = platform::sjis("青");
  Path l1 = settingsPath();
  l1.append(mechaDir);

  Ref<Mechanic> robo = loadMecha("ROBO.FSC", l1, store);
  ASSERT_TRUE(robo);
  EXPECT_EQ(robo->name(), "robo");
  EXPECT_TRUE(robo->hasUnits());
  auto parts = partsOf(*robo);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0]->colorIndex, 2);
  EXPECT_EQ(parts[1]->parent, parts[0]);
  expectNear(parts[1]->position, Vec3d{0, 0, 160});
  EXPECT_EQ(parts[2]->parent, parts[0]);
  EXPECT_EQ(parts[3]->parent, parts[0]);
  expectNear(parts[3]->position, Vec3d{-50, 0, 150});
  const Mechanic& arm = static_cast<const Mechanic&>(*parts[2]->shape());
  EXPECT_EQ(arm.name(), "arm");
  ASSERT_EQ(arm.partCount(), 2);
  EXPECT_EQ(partsOf(arm)[1]->parent, partsOf(arm)[0]);

  // The poses of the file fit the mecha's own parameter layout.
  Mechanic::Parameter pose = robo->defaultParameter();
  EXPECT_EQ(pose.positionCount, 1);
  EXPECT_EQ(pose.rotationCount, 4);
  ASSERT_EQ(robo->poses().count, 2);
  EXPECT_EQ(robo->poses().names[1], "wave");
  const Mechanic::Parameter& wave = robo->poses().parameters[1];
  EXPECT_EQ(wave.positionCount, pose.positionCount);
  EXPECT_EQ(wave.rotationCount, pose.rotationCount);
  robo->applyParameter(wave);
  expectNear(parts[2]->angles, Vec3d{-150 * kPi / 180, 0, 0});
  // The pose puts the root at the origin: the arm keeps its offset from it.
  expectNear(parts[0]->position, Vec3d{0, 0, 0});
  expectNear(parts[2]->position, Vec3d{50, 0, 90});
  EXPECT_EQ(robo->viewSettings().MeshSpacing, 50);
}

}  // namespace
