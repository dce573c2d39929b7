// The pose parameter: its text form read and written, degrees and radians,
// counts kept as read without any entry beyond count, and the copy rules.
#include "mecha/parameter.h"
#include "tests/support/scriptedui.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const double kPi = std::acos(-1.0);

class ParameterTest : public TemporaryFolderTest {
 protected:
  std::string file(const std::string& bytes) {
    std::string name = "f" + std::to_string(files_++) + ".txt";
    std::ofstream(temp.hostPath() + "/" + name, std::ios::binary) << bytes;
    return temp.path() + name;
  }

  // Reads a parameter from the text; `rest` gets the token that follows it.
  bool read(const std::string& text, MechanicParameter& parameter, std::string* rest = nullptr) {
    TokenReader reader(file(text));
    EXPECT_TRUE(reader.isOpen());
    bool ok = parameter.read(reader);
    char token[64];
    reader.nextToken(token, sizeof token);
    if (rest) *rest = token;
    return ok;
  }

  std::string written(const MechanicParameter& parameter) {
    std::string name = "out" + std::to_string(files_++) + ".txt";
    platform::TextWriter writer(temp.path() + name);
    EXPECT_TRUE(writer.isOpen());
    parameter.write(writer);
    EXPECT_TRUE(writer.commit());
    std::ifstream in(temp.hostPath() + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  int files_ = 0;
};

MechanicParameter make(int positions, const std::vector<Vec3d>& entries) {
  MechanicParameter p;
  for (const auto& e : entries) p.append(e);
  p.positionCount = positions;
  p.rotationCount = static_cast<int>(entries.size()) - positions;
  return p;
}

// The storage the reading of `count` entries leaves: four entries, doubled
// until they hold them all; none for none.
int grownCapacity(int count) {
  if (count == 0) return 0;
  int capacity = MechanicParameter::kGrowth;
  while (capacity < count) capacity *= 2;
  return capacity;
}

void expectNear(const Vec3d& actual, const Vec3d& expected, const char* where) {
  EXPECT_NEAR(actual.x, expected.x, 1e-12) << where;
  EXPECT_NEAR(actual.y, expected.y, 1e-12) << where;
  EXPECT_NEAR(actual.z, expected.z, 1e-12) << where;
}

struct ReadCase {
  const char* text;
  int count;
  int positionCount;
  int rotationCount;
  std::vector<Vec3d> entries;  // positions as written, rotations in radians
  const char* rest;            // the token after the parameter
};

TEST_F(ParameterTest, ReadsTheTextForm) {
  const double d = kPi / 180.0;
  const ReadCase cases[] = {
      // The declared rotation count 5 is replaced by the rotations present.
      {"( 2 5 ( 0 0 0 ) ( 10 0 0 ) ( 0 90 0 ) ) next", 3, 2, 1, {{0, 0, 0}, {10, 0, 0}, {0, kPi / 2, 0}}, "next"},
      {"( ( 1 2 3 ) ) next", 1, 0, 1, {{1 * d, 2 * d, 3 * d}}, "next"},
      {"( 0 0 ) next", 0, 0, 0, {}, "next"},
      // Only a position count.
      {"( 1 ( 5 6 7 ) ( 0 0 45 ) )", 2, 1, 1, {{5, 6, 7}, {0, 0, 45 * d}}, ""},
      // Short triples: ")" and a token that is no number end them early; the
      // ")" after a dropped "x" then ends the list, leaving the final one.
      {"( 1 1 ( 5 ) ( 1 x ) ) next", 2, 1, 1, {{5, 0, 0}, {1 * d, 0, 0}}, ")"},
      // After z one token is consumed without a look.
      {"( 1 0 ( 1 2 3 4 ( 0 0 0 ) ) )", 2, 1, 1, {{1, 2, 3}, {0, 0, 0}}, ")"},
      {"( 0 1 ( -1.5e1 .5 180 ) )", 1, 0, 1, {{-15 * d, 0.5 * d, kPi}}, ""},
      // The input ends inside the parameter after a triple: still read.
      {"( 1 1 ( 1 2 3 ) ( 10 20", 2, 1, 1, {{1, 2, 3}, {10 * d, 20 * d, 0}}, ""},
  };
  for (const auto& c : cases) {
    MechanicParameter p;
    std::string rest;
    ASSERT_TRUE(read(c.text, p, &rest)) << c.text;
    EXPECT_EQ(p.count, c.count) << c.text;
    EXPECT_EQ(p.positionCount, c.positionCount) << c.text;
    EXPECT_EQ(p.rotationCount, c.rotationCount) << c.text;
    EXPECT_EQ(rest, c.rest) << c.text;
    for (int i = 0; i < static_cast<int>(c.entries.size()) && i < p.count; ++i) {
      expectNear(p.entries[i], c.entries[i], c.text);
    }
    // Storage starts at four entries and doubles.
    EXPECT_EQ(p.capacity, grownCapacity(p.count)) << c.text;
  }
}

TEST_F(ParameterTest, FailsWithoutOpeningOrBeforeTheFirstTriple) {
  for (const char* text : {"x ( 0 0 )", ")", "(", "( 2", "( 2 3"}) {
    MechanicParameter p = make(1, {{1, 2, 3}, {4, 5, 6}});
    EXPECT_FALSE(read(text, p)) << text;
    EXPECT_EQ(p.count, 0) << text;
    EXPECT_EQ(p.positionCount, 0) << text;
    EXPECT_EQ(p.rotationCount, 0) << text;
    EXPECT_EQ(written(p), "( 0 0 )\r\n") << text;
  }
}

TEST_F(ParameterTest, ReadingKeepsTheStorage) {
  MechanicParameter p = make(0, std::vector<Vec3d>(9));
  ASSERT_EQ(p.capacity, 16);
  const Vec3d* storage = p.entries.get();
  ASSERT_TRUE(read("( 1 0 ( 1 2 3 ) )", p));
  EXPECT_EQ(p.entries.get(), storage);
  EXPECT_EQ(p.capacity, 16);
  EXPECT_EQ(p.count, 1);
}

// A text form of up to kMaxEntries triples reads whole, positions and
// rotations alike; one more is refused as too many, leaving no entries, and
// the next reading starts afresh. Bare "(" tokens count as triples too.
TEST_F(ParameterTest, EntriesOfOneParameterAreBounded) {
  constexpr int kMax = MechanicParameter::kMaxEntries;
  const auto triples = [](int count, const char* triple) {
    std::string text;
    for (int i = 0; i < count; ++i) text += triple;
    return text;
  };
  struct Case {
    std::string text;
    bool read;
    int count;
  };
  const Case cases[] = {
      {"( 2 0 ( 1 2 3 ) ( 4 5 6 )" + triples(kMax - 2, " ( 0 0 90 )") + " ) next", true, kMax},
      {"( 0 0" + triples(kMax - 1, " ( 0 0 90 )") + " ) next", true, kMax - 1},
      {"( 0 0" + triples(kMax + 1, " ( 0 0 90 )") + " ) next", false, 0},
      {"( 3 0" + triples(kMax + 1, " ( 1 2 3 )") + " ) next", false, 0},
      {"( 0 0" + triples(300000, " (") + " ) next", false, 0},
  };
  for (const Case& c : cases) {
    MechanicParameter p = make(1, {{1, 2, 3}});
    EXPECT_EQ(read(c.text, p), c.read) << c.count;
    EXPECT_EQ(p.tooManyEntries, !c.read) << c.count;
    EXPECT_EQ(p.count, c.count);
    EXPECT_EQ(p.rotationCount, c.count - p.positionCount);
    if (c.read) {
      ASSERT_LE(p.count, p.capacity);
      expectNear(p.entries[c.count - 1], {0, 0, kPi / 2}, "the last entry");
    } else {
      EXPECT_EQ(p.positionCount, 0);
      EXPECT_EQ(written(p), "( 0 0 )\r\n");
    }
    // The flag tells of the last reading only.
    ASSERT_TRUE(read("( 1 0 ( 1 2 3 ) )", p));
    EXPECT_FALSE(p.tooManyEntries);
    EXPECT_EQ(p.count, 1);
  }
}

// Fewer position triples than declared: the counts stay as read, the rotation
// count goes negative, and nothing reads or writes past the entries present.
// The text written gives the counts of the entries present, so that it reads
// back.
TEST_F(ParameterTest, MissingPositionTriplesAreNeverTouched) {
  MechanicParameter p;
  ASSERT_TRUE(read("( 3 2 ( 1 2 3 ) ( 4 5 6 ) ) next", p));
  EXPECT_EQ(p.count, 2);
  EXPECT_EQ(p.positionCount, 3);
  EXPECT_EQ(p.rotationCount, -1);
  EXPECT_EQ(written(p), "( 2 0 (    1    2    3 ) (    4    5    6 ) )\r\n");
  EXPECT_EQ(p.entryOrZero(1), (Vec3d{4, 5, 6}));
  EXPECT_EQ(p.entryOrZero(2), Vec3d{});   // a declared position that is missing
  EXPECT_EQ(p.entryOrZero(-1), Vec3d{});

  MechanicParameter copy(p);
  EXPECT_EQ(copy.capacity, 2);
  EXPECT_EQ(written(copy), written(p));
  MechanicParameter assigned;
  assigned = p;
  EXPECT_EQ(written(assigned), written(p));
}

// A reading cut short of its declared positions is written with the counts of
// the entries it has, never a negative one, and that text reads back whole:
// the token after it is the one that followed the parameter.
TEST_F(ParameterTest, CutShortParametersAreWrittenAsTheEntriesTheyHave) {
  struct Case {
    const char* text;
    const char* written;
  } cases[] = {
      {"( 1 4 )", "( 0 0 )\r\n"},
      {"( 2 )", "( 0 0 )\r\n"},
      {"( 3 2 ( 1 2 3 ) ( 4 5 6 ) )", "( 2 0 (    1    2    3 ) (    4    5    6 ) )\r\n"},
      {"( 1 4 ( 0 0 100 ) ( 0 45 0 ) )", "( 1 1 (    0    0  100 ) (    0   45    0 ) )\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MechanicParameter p;
    ASSERT_TRUE(read(c.text, p));
    const std::string text = written(p);
    EXPECT_EQ(text, c.written);
    MechanicParameter back;
    std::string rest;
    ASSERT_TRUE(read(text + " next", back, &rest));
    EXPECT_EQ(rest, "next");
    EXPECT_EQ(back.count, p.count);
    EXPECT_GE(back.rotationCount, 0);
    EXPECT_EQ(written(back), text);
  }
}

TEST_F(ParameterTest, WritesTheTextForm) {
  // One root at (0, 0, 100) and three parts, the third turned 45 degrees about Y.
  MechanicParameter pose = make(1, {{0, 0, 100}, {0, 0, 0}, {0, 0, 0}, {0, 0.7854, 0}});
  EXPECT_EQ(written(pose), "( 1 3 (    0    0  100 ) (    0    0    0 ) (    0    0    0 ) (    0   45    0 ) )\r\n");
  // Whole units and degrees, negative values and wide numbers.
  MechanicParameter wide = make(1, {{-12.4, 12345.6, 0.4}, {-kPi / 2, kPi, 2 * kPi}});
  EXPECT_EQ(written(wide), "( 1 1 (  -12 12346    0 ) (  -90  180  360 ) )\r\n");
  EXPECT_EQ(written(MechanicParameter()), "( 0 0 )\r\n");
}

TEST_F(ParameterTest, DegreesRoundTrip) {
  MechanicParameter p;
  ASSERT_TRUE(read("( 0 1 ( 45 -30 90 ) )", p));
  ASSERT_EQ(p.count, 1);
  EXPECT_DOUBLE_EQ(p.entries[0].x, kPi / 4);
  EXPECT_DOUBLE_EQ(p.entries[0].y, -kPi / 6);
  EXPECT_DOUBLE_EQ(p.entries[0].z, kPi / 2);

  // Written and read again, the text stays the same.
  MechanicParameter pose = make(2, {{10, -20, 30}, {0, 5, 0}, {0.7854, 0, -1.0}, {0.1, 0.2, 0.3}});
  std::string text = written(pose);
  MechanicParameter back;
  ASSERT_TRUE(read(text, back));
  EXPECT_EQ(back.count, 4);
  EXPECT_EQ(back.positionCount, 2);
  EXPECT_EQ(back.rotationCount, 2);
  EXPECT_DOUBLE_EQ(back.entries[2].x, kPi / 4);
  EXPECT_DOUBLE_EQ(back.entries[2].z, -57 * kPi / 180);
  EXPECT_EQ(written(back), text);
}

TEST_F(ParameterTest, CopiesFollowTheCapacityRules) {
  MechanicParameter source = make(1, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
  ASSERT_EQ(source.capacity, 4);

  MechanicParameter copy(source);
  EXPECT_EQ(copy.capacity, 3);
  EXPECT_EQ(copy.count, 3);
  EXPECT_EQ(copy.positionCount, 1);
  EXPECT_EQ(copy.rotationCount, 2);
  EXPECT_NE(copy.entries.get(), source.entries.get());
  EXPECT_EQ(copy.entries[2], (Vec3d{3, 3, 3}));

  // Room enough: the storage stays, and so does its capacity.
  MechanicParameter roomy = make(0, std::vector<Vec3d>(6));
  const Vec3d* storage = roomy.entries.get();
  roomy = source;
  EXPECT_EQ(roomy.entries.get(), storage);
  EXPECT_EQ(roomy.capacity, 8);
  EXPECT_EQ(roomy.count, 3);
  EXPECT_EQ(roomy.entries[1], (Vec3d{2, 2, 2}));

  // Too small: replaced by storage of exactly the source's count.
  MechanicParameter one = make(0, {{9, 9, 9}});
  MechanicParameter small(one);
  ASSERT_EQ(small.capacity, 1);
  small = source;
  EXPECT_EQ(small.capacity, 3);
  EXPECT_EQ(written(small), written(source));

  MechanicParameter empty;
  MechanicParameter emptyCopy(empty);
  EXPECT_EQ(emptyCopy.capacity, 0);
  EXPECT_EQ(emptyCopy.entries, nullptr);
  small = empty;
  EXPECT_EQ(small.count, 0);
  EXPECT_EQ(small.capacity, 3);

  MechanicParameter& self = roomy;
  roomy = self;
  EXPECT_EQ(roomy.count, 3);
  EXPECT_EQ(roomy.entries[2], (Vec3d{3, 3, 3}));
}

}  // namespace
