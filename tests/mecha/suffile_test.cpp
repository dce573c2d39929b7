// Shape files: the object grammar, the wireframe's vertices and edges, the
// 31-object limit, name matching, name shortening and the cache of files read.
#include "mecha/suffile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "mechafixture.h"
#include "text/tokenreader.h"

namespace {

// Tests write small shape files into a folder, read them back and check the objects and wireframes
// that result. Some construct SufFile directly to see which objects one file yields; the others go
// through getShape, which takes a file name and an optional object name and answers from the cache
// in store.shapes. The name that write returns is the one passed on, and since that name is also
// the cache key, a test that rewrites a file must clear the cache or expect the old content.
class ShapeFileTest : public MechaFolderTest {};

std::vector<std::string> objectNames(const SufFile& file) {
  std::vector<std::string> names;
  for (const Ref<Object>& object : file.objects()) names.push_back(object->name());
  return names;
}

TEST_F(ShapeFileTest, KeepsTheFirst31ValidObjectsInFileOrder) {
  std::string text;
  // Nine objects more than the limit: o31 is the last one kept, and o32, although well formed,
  // must not be found by name either.
  for (int i = 1; i <= 40; ++i) text += triangleObject("o" + std::to_string(i));
  std::string file = write("parts/MANY.SUF", text);

  SufFile shapes(file);
  ASSERT_EQ(shapes.objects().size(), 31u);
  EXPECT_EQ(shapes.objects().front()->name(), "o1");
  EXPECT_EQ(shapes.objects().back()->name(), "o31");
  EXPECT_EQ(shapes.objects().back()->sourceFile(), file);
  EXPECT_TRUE(getShape(store.shapes, file, "o31"));
  EXPECT_FALSE(getShape(store.shapes, file, "o32"));
}

TEST_F(ShapeFileTest, InvalidObjectsAreDroppedAndTakeNoSlot) {
  std::string text = "obj box obj suf a { }\n"    // "box" is no "suf": dropped, next "obj" read
                     "obj suf b c obj suf d { }\n"  // "c" is no "{": dropped
                     "obj suf e { }\n";
  // With a, d and e these make 32 valid objects, one too many. Indices 0 to 2 are a, d and e, f0
  // is 3 and so f27 is 30, while f28 falls off the end. Had a dropped object taken a slot, the
  // last name would be an earlier one.
  for (int i = 0; i < 29; ++i) text += "obj suf f" + std::to_string(i) + " { }\n";
  SufFile shapes(write("parts/X.SUF", text));
  std::vector<std::string> names = objectNames(shapes);
  ASSERT_EQ(names.size(), 31u);
  EXPECT_EQ(names[0], "a");
  EXPECT_EQ(names[1], "d");
  EXPECT_EQ(names[2], "e");
  EXPECT_EQ(names[30], "f27");
}

TEST_F(ShapeFileTest, ReadingStopsAtTheFirstTokenThatIsNotObj) {
  // Object b is well formed but stands behind "end", so it is never reached.
  SufFile shapes(write("parts/X.SUF", triangleObject("a") + "end " + triangleObject("b")));
  EXPECT_EQ(objectNames(shapes), std::vector<std::string>{"a"});

  SufFile notShapes(write("parts/Y.SUF", "suf a { }"));
  EXPECT_TRUE(notShapes.empty());
}

TEST_F(ShapeFileTest, NamesMatchIgnoringCaseAndTheFirstInFileOrderWins) {
  // The two names differ only in case, so the sizes 10 and 20, seen again as box.maxX, tell which
  // object was returned.
  std::string file = write("parts/B.SUF", triangleObject("body", 10) + triangleObject("BODY", 20));
  Ref<Object> shape = getShape(store.shapes, file, "BODY");
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->name(), "body");
  EXPECT_EQ(shape->wireframe().box.maxX, 10);

  // Without an object name the first object of the file is returned. Comparing pointers shows that
  // both lookups hand out the same object and not a copy.
  Ref<Object> first = getShape(store.shapes, file);
  EXPECT_EQ(first.get(), shape.get());
  EXPECT_FALSE(getShape(store.shapes, file, "arm"));
}

TEST_F(ShapeFileTest, ReturnedShapesCarryAReferenceForTheCaller) {
  std::string file = write("parts/B.SUF", triangleObject("body"));
  Ref<Object> shape = getShape(store.shapes, file, "body");
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->referenceCount(), 2);  // the cached file's and ours
  {
    // The inner Ref holds a third reference and gives it back at the end of the scope, so the
    // count must fall to 2 again.
    Ref<Object> again = getShape(store.shapes, file, "body");
    EXPECT_EQ(shape->referenceCount(), 3);
  }
  EXPECT_EQ(shape->referenceCount(), 2);
}

TEST_F(ShapeFileTest, CornersEqualAfterIntegerConversionShareVerticesAndEdges) {
  // Two triangles sharing two corners; 0.4 and 0.6 both become 0, 10.7 becomes
  // 10 and -3.9 becomes -3.
  std::string file = write("parts/T.SUF",
                           "obj suf t {\n"
                           "  prim poly ( 0.4 0 0  10 0 0  0 10 -3.9 )\n"
                           "  prim poly ( 10.7 0 0  0.6 10 -3  20 20 0 )\n"
                           "}\n");
  Ref<Object> shape = getShape(store.shapes, file, "t");
  ASSERT_TRUE(shape);
  const Wireframe& w = shape->wireframe();
  // The first triangle makes vertices 0, 1 and 2. The second finds its first two corners as 1 and
  // 2, because -3.9 is cut toward zero to -3, and adds only vertex 3.
  EXPECT_EQ(w.x, (std::vector<std::int32_t>{0, 10, 0, 20}));
  EXPECT_EQ(w.y, (std::vector<std::int32_t>{0, 0, 10, 20}));
  EXPECT_EQ(w.z, (std::vector<std::int32_t>{0, 0, -3, 0}));
  // Edges are stored with the smaller index first: the first triangle gives 0-1, 1-2 and its
  // closing edge 2-0 as 0-2. In the second, 1-2 is known already, 2-3 is new and the closing edge
  // 3-1 becomes 1-3.
  EXPECT_EQ(w.edgeFrom, (std::vector<std::int32_t>{0, 1, 0, 2, 1}));
  EXPECT_EQ(w.edgeTo, (std::vector<std::int32_t>{1, 2, 2, 3, 3}));
  EXPECT_EQ(w.triangleCount, 2);
  // The box lists the maximum before the minimum for each axis.
  EXPECT_EQ(w.box, (BoundingBox{20, 0, 20, 0, 0, -3}));
}

TEST_F(ShapeFileTest, PrimitiveKindsStatementsAndMalformedContent) {
  struct Case {
    const char* name;
    std::string body;
    int vertices;
    int edges;
    // Signed, because a primitive with at least one vertex adds its vertex count minus two: four
    // vertices give 2, two give 0 and a single one gives -1. A primitive without vertices adds
    // nothing.
    int triangles;
  };
  const Case cases[] = {
      {"shade skips three numbers per vertex", "prim shade ( 0 0 0 1 1 1  5 0 0 1 1 1  0 5 0 1 1 1 )", 3, 3, 1},
      {"uvpoly skips two", "prim uvpoly ( 0 0 0 9 9  5 0 0 9 9  0 5 0 9 9  5 5 0 9 9 )", 4, 4, 2},
      {"uvshade skips five", "prim uvshade ( 0 0 0 1 2 3 4 5  5 0 0 1 2 3 4 5  0 5 0 1 2 3 4 5 )", 3, 3, 1},
      {"a single vertex lowers the triangle count", "prim poly ( 1 2 3 )", 1, 0, -1},
      {"a closing parenthesis in the first vertex ends at once", "prim poly ( 1 2 )", 0, 0, 0},
      {"an unknown kind passes its tokens to the body", "prim quad ( 0 0 0 1 1 1 ) prim poly ( 0 0 0 1 0 0 0 1 0 )",
       3, 3, 1},
      {"atr skips one word, here the word prim", "atr prim poly ( 0 0 0 1 0 0 0 1 0 )", 0, 0, 0},
      {"no opening parenthesis means no vertices", "prim poly 0 0 0", 0, 0, 0},
      {"a cut-short later vertex is dropped and the primitive closed", "prim poly ( 0 0 0  5 0 0  7 7 )", 2, 1, 0},
      {"unknown statements are ignored", "colour red 12 prim poly ( 0 0 0 1 0 0 0 1 0 ) ; ,", 3, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one file name, so without this the object cached by the first case would
    // answer for the later ones.
    store.shapes.clear();
    std::string file = write("parts/K.SUF", "obj suf k {\n" + c.body + "\n}\n");
    Ref<Object> shape = getShape(store.shapes, file, "k");
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->wireframe().vertexCount(), c.vertices);
    EXPECT_EQ(shape->wireframe().edgeCount(), c.edges);
    EXPECT_EQ(shape->wireframe().triangleCount, c.triangles);
  }
}

TEST_F(ShapeFileTest, AnObjectWithoutVerticesHasTheEmptyBoundingBox) {
  std::string file = write("parts/E.SUF", "obj suf e { }\nobj suf f {");
  Ref<Object> empty = getShape(store.shapes, file, "e");
  ASSERT_TRUE(empty);
  // Without vertices each maximum lies below its minimum, which sets this box apart from that of a
  // single vertex at the origin.
  EXPECT_EQ(empty->wireframe().box, (BoundingBox{-32767, 32767, -32767, 32767, -32767, 32767}));
  // The end of the input also ends a body.
  EXPECT_TRUE(getShape(store.shapes, file, "f"));
}

// The wireframe as the plain linear searches over the lists build it.
struct LinearWireframe {
  std::vector<std::tuple<int, int, int>> vertices;
  std::vector<std::pair<int, int>> edges;

  // Returns the index of v, appending it if it is new, so indices follow the order of first
  // appearance.
  int find(std::tuple<int, int, int> v) {
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      if (vertices[i] == v) return static_cast<int>(i);
    }
    vertices.push_back(v);
    return static_cast<int>(vertices.size()) - 1;
  }
  void edge(int a, int b) {
    // A corner repeated in succession, or the closing edge of a one-corner polygon, joins a vertex
    // to itself and makes no edge.
    if (a == b) return;
    // Ordering the ends makes 2-0 and 0-2 the same edge, whichever way a polygon runs through it.
    if (a > b) std::swap(a, b);
    for (const auto& e : edges) {
      if (e == std::make_pair(a, b)) return;
    }
    edges.emplace_back(a, b);
  }
};

TEST_F(ShapeFileTest, IndexedLookupsGiveTheIndicesOfLinearSearches) {
  // Polygons over a small grid of coordinates, so that vertices and edges recur
  // in many orders.
  LinearWireframe expected;
  std::string text = "obj suf g {\n";
  // A fixed seed gives the same polygons on each run, so a failure can be repeated.
  unsigned seed = 12345;
  auto random = [&seed](int n) {
    // Unsigned arithmetic wraps by definition. The result is taken from the upper bits, since the
    // low bits of such a generator repeat after short periods.
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
  };
  for (int p = 0; p < 300; ++p) {
    int corners = 1 + random(6);
    text += "prim poly (";
    int first = -1;
    int previous = -1;
    for (int c = 0; c < corners; ++c) {
      // Only 4 * 4 * 3 = 48 different vertices are possible, so 300 polygons of one to six corners
      // must meet the same ones again and again.
      std::tuple<int, int, int> v{random(4) - 2, random(4), random(3) * 100};
      text += " " + std::to_string(std::get<0>(v)) + " " + std::to_string(std::get<1>(v)) + " " +
              std::to_string(std::get<2>(v));
      int index = expected.find(v);
      if (first < 0) {
        first = index;
      } else {
        expected.edge(previous, index);
      }
      previous = index;
    }
    expected.edge(previous, first);
    text += " )\n";
  }
  text += "}\n";

  Ref<Object> shape = getShape(store.shapes, write("parts/G.SUF", text), "g");
  ASSERT_TRUE(shape);
  const Wireframe& w = shape->wireframe();
  // The counts are asserted first because the loops index the wireframe's lists by the expected
  // sizes.
  ASSERT_EQ(static_cast<std::size_t>(w.vertexCount()), expected.vertices.size());
  for (std::size_t i = 0; i < expected.vertices.size(); ++i) {
    EXPECT_EQ(std::make_tuple(w.x[i], w.y[i], w.z[i]), expected.vertices[i]) << "vertex " << i;
  }
  ASSERT_EQ(static_cast<std::size_t>(w.edgeCount()), expected.edges.size());
  for (std::size_t i = 0; i < expected.edges.size(); ++i) {
    EXPECT_EQ(std::make_pair(w.edgeFrom[i], w.edgeTo[i]), expected.edges[i]) << "edge " << i;
  }
}

TEST_F(ShapeFileTest, OnlyNamesEndingInSufAreAccepted) {
  std::string lower = write("parts/a.suf", triangleObject("a"));
  // This file and the next hold a valid object, so only their names can be the reason for refusing
  // them: one goes on after "SUF", the other has no dot before it.
  std::string longer = write("parts/a.SUF2", triangleObject("a"));
  std::string bare = write("parts/SUF", triangleObject("a"));
  EXPECT_TRUE(getShape(store.shapes, lower));
  EXPECT_FALSE(getShape(store.shapes, longer));
  EXPECT_FALSE(getShape(store.shapes, bare));
  EXPECT_FALSE(getShape(store.shapes, "SUF"));
  EXPECT_EQ(store.shapes.size(), 1u);
}

TEST_F(ShapeFileTest, TheCacheIsKeyedByTheNameAsPassedIgnoringCase) {
  std::string file = write("parts/BODY.SUF", triangleObject("body", 10));
  ASSERT_TRUE(getShape(store.shapes, file));
  // Changing the file does not matter any more: the same name (in any case)
  // answers from the cache.
  write("parts/BODY.SUF", triangleObject("body", 99));
  std::string otherCase = path("parts/body.suf");
  // The width is still 10 although the file now says 99, which shows that it was not read again.
  EXPECT_EQ(getShape(store.shapes, otherCase)->wireframe().box.maxX, 10);
  EXPECT_EQ(store.shapes.size(), 1u);

  // Another spelling of the same file is another key.
  std::string roundabout = path("parts/../parts/BODY.SUF");
  EXPECT_EQ(getShape(store.shapes, roundabout)->wireframe().box.maxX, 99);
  EXPECT_EQ(store.shapes.size(), 2u);
}

TEST_F(ShapeFileTest, AFileWithoutObjectsIsNotCachedAndIsReadAgainLater) {
  std::string file = path("parts/LATE.SUF");
  EXPECT_FALSE(getShape(store.shapes, file));
  write("parts/LATE.SUF", "");
  // Neither the missing nor the empty file may leave an entry behind, or the object written next
  // would not be found.
  EXPECT_FALSE(getShape(store.shapes, file));
  write("parts/LATE.SUF", "obj suf a {");  // no "}": the end of the input ends the body
  EXPECT_TRUE(getShape(store.shapes, file));
  EXPECT_EQ(store.shapes.size(), 1u);
}

TEST_F(ShapeFileTest, LongNamesAreShortened) {
  // Object names are significant to 31 bytes on both sides; a two-byte
  // character is never cut in half.
  std::string longName(40, 'n');
  // The second name has 30 letters and then a two-byte character, so a cut at 31 bytes would split
  // that character and the name ends at 30 instead. The final x is no hexadecimal digit and so
  // does not extend the escape before it.
  std::string file = write("parts/L.SUF", triangleObject(longName) + triangleObject(std::string(30, 'k') + "\x83\x41x"));
  Ref<Object> shape = getShape(store.shapes, file, longName);
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->name(), std::string(31, 'n'));
  // The requested name is cut to 31 bytes as well, so what follows the 31st byte makes no
  // difference.
  EXPECT_TRUE(getShape(store.shapes, file, std::string(31, 'n') + "other"));

  Ref<Object> kana = getShape(store.shapes, file, std::string(30, 'k') + "\x83\x41x");
  ASSERT_TRUE(kana);
  EXPECT_EQ(kana->name(), std::string(30, 'k'));

  // Shape-file names beyond 127 bytes are refused rather than cut, since a cut
  // name would name another file.
  std::string deep = "parts/" + std::string(100, 'd') + "/" + std::string(40, 'f') + ".SUF";
  std::string deepFile = write(deep, triangleObject("a"));
  // The part below the test folder alone has 6 + 100 + 1 + 44 = 151 bytes, so the name is too long
  // wherever the folder lies.
  ASSERT_GT(deepFile.size(), SufFile::kFileNameCapacity);
  EXPECT_FALSE(getShape(store.shapes, deepFile));
  EXPECT_EQ(store.shapes.size(), 1u);
}

}  // namespace
