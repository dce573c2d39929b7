// Hostile mecha input with a defined outcome: units nested a thousand levels
// deep, a shape with 100,000 vertices in one primitive placed more often than a
// mecha may hold, a design file ending in the first byte of a two-byte character.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "mecha/designreader.h"
#include "mecha/object.h"
#include "mecha/mechanic.h"
#include "mecha/modelmemory.h"
#include "mecha/parts.h"
#include "mecha/suffile.h"
#include "tests/mecha/mechafixture.h"
#include "text/path.h"

namespace {

class HostileMechaTest : public MechaFolderTest {
 protected:
  // Designs D0 to D7 of which each places the one before it twice, D0 a shape of
  // thirty vertices: the copies double at each level, and so does the memory.
  void writeDoublingChain() const {
    std::string leaf = "obj suf leaf { prim poly (";
    for (int i = 0; i < 30; ++i) leaf += " " + std::to_string(i) + " " + std::to_string(i % 7) + " 0";
    write("parts/LEAF.SUF", leaf + " ) }\r\n");
    const std::string head = "/* t\r\nv (:\r\n:)*/\r\n#func d( pose[], p )\r\n{\r\n";
    write("mecha/D0.FSC", head + "\t{ obj leaf /* LEAF.SUF */ }\r\n}\r\n");
    for (int level = 1; level < 8; ++level) {
      const std::string unit = "\t{ mov ( 0 0 10 ) /* Unit */ { /* D" + std::to_string(level - 1) + ".FSC */ } }\r\n";
      write("mecha/D" + std::to_string(level) + ".FSC", head + unit + unit + "}\r\n");
    }
  }
};

// A design whose body places shape `upper` of ARM.SUF and, when unit is given,
// that file as a unit below it.
std::string design(const std::string& unit) {
  std::string text = "/* KIRO-L1 Mecha Designer\r\nVersion 2.0 (:\r\n:)*/\r\n#func m( pose[], p )\r\n{\r\n"
                     "\t{\r\n\t\tobj upper /* ARM.SUF */\r\n";
  if (!unit.empty()) {
    text += "\t\t{\r\n\t\t\tmov ( 0 0 10 )\r\n\t\t\t/* Unit */\r\n\t\t\t{\r\n\t\t\t\tscal ( 1 1 1 )\r\n"
            "\t\t\t\tmov ( 0 0 0 )\r\n\t\t\t\t/* " + unit + " */\r\n\t\t\t}\r\n\t\t}\r\n";
  }
  return text + "\t}\r\n}\r\n";
}

const char* const kArmShape = "obj suf upper { prim poly ( 0 0 0 10 0 0 10 10 0 ) }\r\n";

// "U0000.FSC" for level 0; levels run below 10,000.
std::string unitName(int level) {
  std::string digits = std::to_string(level);
  return "U" + std::string(digits.size() < 4 ? 4 - digits.size() : 0, '0') + digits + ".FSC";
}

// The depth of units below a mecha: 0 for one without units.
int unitDepth(const Mechanic& mecha) {
  int depth = 0;
  for (const Parts* part = mecha.parts().first(); part != nullptr; part = part->next) {
    if (part->shape() != nullptr && part->shape()->isMechanic()) {
      depth = std::max(depth, 1 + unitDepth(static_cast<const Mechanic&>(*part->shape())));
    }
  }
  return depth;
}

TEST_F(HostileMechaTest, UnitsNestedAThousandLevelsDeepAreCutAtTheDeepestLevelKept) {
  constexpr int kLevels = 1000;
  write("parts/ARM.SUF", kArmShape);
  for (int level = 0; level < kLevels; ++level) {
    write("mecha/" + unitName(level), design(level + 1 < kLevels ? unitName(level + 1) : ""));
  }
  Path path = settingsPath();
  Ref<Mechanic> mecha = loadMecha(unitName(0), path, store);
  ASSERT_TRUE(mecha);
  EXPECT_EQ(mecha->unitDepth(), Mechanic::kMaxUnitDepth);
  EXPECT_EQ(unitDepth(*mecha), Mechanic::kMaxUnitDepth);
  // Each level kept has its shape and its unit; the deepest has its shape only.
  EXPECT_EQ(mecha->wireframe().vertexCount(), 3 * (Mechanic::kMaxUnitDepth + 1));
  EXPECT_EQ(store.mechas.size(), static_cast<std::size_t>(Mechanic::kMaxUnitDepth + 1));

  // A level read on its own first gives a mecha that is itself cut; placed as
  // a unit further up, it is not placed once it would pass the depth.
  store.mechas.clear();
  Ref<Mechanic> middle = loadMecha(unitName(10), path, store);
  ASSERT_TRUE(middle);
  EXPECT_EQ(middle->unitDepth(), Mechanic::kMaxUnitDepth);
  Ref<Mechanic> top = loadMecha(unitName(0), path, store);
  ASSERT_TRUE(top);
  EXPECT_LE(top->unitDepth(), Mechanic::kMaxUnitDepth);
  EXPECT_EQ(unitDepth(*top), top->unitDepth());
}

TEST_F(HostileMechaTest, AShapeOf100000VerticesInOnePrimitiveIsReadWholeAndPlacedWithinTheBound) {
  constexpr int kVertices = 100000;
  std::string shape = "obj suf big { prim poly (";
  for (int i = 0; i < kVertices; ++i) shape += " " + std::to_string(i) + " " + std::to_string(i % 7) + " 0";
  shape += " ) }\r\n";
  write("parts/BIG.SUF", shape);
  Ref<Object> big = getShape(store.shapes, path("parts/BIG.SUF"), "big");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->wireframe().vertexCount(), kVertices);
  EXPECT_EQ(big->wireframe().edgeCount(), kVertices);
  EXPECT_EQ(big->wireframe().triangleCount, kVertices - 2);
  EXPECT_EQ(big->wireframe().box.maxX, kVertices - 1);

  // Eleven placements of it: ten fit in the bound of placed vertices.
  std::string body;
  for (int i = 0; i < 11; ++i) body += "\t{ mov ( " + std::to_string(i) + " 0 0 ) obj big /* BIG.SUF */ }\r\n";
  write("mecha/MANY.FSC", "/* t\r\nv (:\r\n:)*/\r\n#func many( pose[], p )\r\n{\r\n" + body + "}\r\n");
  static_assert(10LL * kVertices <= kMaxPlacedVertices && 11LL * kVertices > kMaxPlacedVertices);
  Path search = settingsPath();
  Ref<Mechanic> many = loadMecha("MANY.FSC", search, store);
  ASSERT_TRUE(many);
  EXPECT_EQ(many->partCount(), 10);
}

TEST_F(HostileMechaTest, ADesignEndingInTheFirstByteOfACharacterIsReadToItsEnd) {
  write("parts/ARM.SUF", kArmShape);
  for (const std::string& tail : {std::string("obj upper /* ARM.SUF */ }\x83"), std::string("obj upper /* ARM.SUF \x83"),
                                  std::string("obj \x83")}) {
    SCOPED_TRACE(tail);
    store.mechas.clear();
    write("mecha/TAIL.FSC", "/* t\r\nv (:\r\n:)*/\r\n#func tail( pose[], p )\r\n{ " + tail);
    Path search = settingsPath();
    Ref<Mechanic> mecha = loadMecha("TAIL.FSC", search, store);
    ASSERT_TRUE(mecha);
    EXPECT_LE(mecha->partCount(), 1);
  }
}

TEST_F(HostileMechaTest, UnitsThatDoubleAtEachLevelAreRefusedOncePastTheMemoryBudget) {
  writeDoublingChain();
  Path path = settingsPath();
  Ref<Mechanic> whole = loadMecha("D7.FSC", path, store);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->wireframe().vertexCount(), 30 * 128);
  EXPECT_FALSE(store.memory.refused());
  const long long needed = store.memory.used();
  // Each level holds two copies of the one below: its copy takes over twice as much.
  Ref<Mechanic> below = loadMecha("D6.FSC", path, store);
  ASSERT_TRUE(below);
  EXPECT_GT(whole->copyBytes(), 2 * below->copyBytes());
  EXPECT_GT(needed, whole->copyBytes());
  whole = nullptr;
  below = nullptr;

  // Exactly what it takes: read again the same way.
  store.mechas.clear();
  store.memory.setLimit(needed);
  ASSERT_TRUE(loadMecha("D7.FSC", path, store));
  EXPECT_EQ(store.memory.used(), needed);
  EXPECT_FALSE(store.memory.refused());

  // A byte less: refused before the last part is built, and neither the top
  // design nor any other that lost a part is kept for a later reading.
  store.mechas.clear();
  store.memory.setLimit(needed - 1);
  EXPECT_FALSE(loadMecha("D7.FSC", path, store));
  EXPECT_TRUE(store.memory.refused());
  EXPECT_LE(store.memory.used(), needed - 1);
  EXPECT_EQ(store.mechas.find(this->path("mecha/D7.FSC")), nullptr);

  // The next reading has the whole budget again.
  store.memory.setLimit(kMaxModelBytes);
  Ref<Mechanic> again = loadMecha("D7.FSC", path, store);
  ASSERT_TRUE(again);
  EXPECT_FALSE(store.memory.refused());
  EXPECT_EQ(again->wireframe().vertexCount(), 30 * 128);
}

}  // namespace
