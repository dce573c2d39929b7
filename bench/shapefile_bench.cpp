// Reading a large shape file: a grid of quadrilaterals with the given number of
// distinct vertices, read afresh (cache cleared) in every iteration. The time
// per vertex should stay flat as the size grows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "mecha/suffile.h"
#include "platform/files.h"

namespace {

// The generated files' folder, removed when the program ends.
struct BenchFolder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("ladder-shape-bench-" + std::to_string(::getpid()));
  BenchFolder() { std::filesystem::create_directories(path); }
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// Writes (once per size) a shape file whose one object is a grid of
// columns x rows vertices joined by quadrilaterals; returns its program path.
std::string gridShapeFile(int columns, int rows) {
  static std::map<std::pair<int, int>, std::string> files;
  auto found = files.find({columns, rows});
  if (found != files.end()) return found->second;

  static BenchFolder folder;
  std::filesystem::path file = folder.path / ("GRID" + std::to_string(columns * rows) + ".SUF");
  std::ofstream out(file, std::ios::binary);
  out << "obj suf grid {\n  atr white\n";
  auto corner = [&out](int x, int y) { out << ' ' << x * 10 << ' ' << y * 10 << ' ' << (x * y) % 7; };
  for (int y = 0; y + 1 < rows; ++y) {
    for (int x = 0; x + 1 < columns; ++x) {
      out << "  prim poly (";
      corner(x, y);
      corner(x + 1, y);
      corner(x + 1, y + 1);
      corner(x, y + 1);
      out << " )\n";
    }
  }
  out << "}\n";
  out.close();
  std::string path = platform::fromHostPath(file.string());
  files.emplace(std::make_pair(columns, rows), path);
  return path;
}

void BM_ReadShapeFile(benchmark::State& state) {
  int rows = static_cast<int>(state.range(0));
  int columns = 2 * rows;
  std::string file = gridShapeFile(columns, rows);
  int vertices = 0;
  ShapeCache shapes;
  for (auto _ : state) {
    shapes.clear();
    Ref<Object> shape = getShape(shapes, file, "grid");
    if (!shape) {
      state.SkipWithError("the generated shape file did not read");
      break;
    }
    vertices = shape->wireframe().vertexCount();
    benchmark::DoNotOptimize(shape->wireframe().edgeCount());
  }
  state.counters["vertices"] = vertices;
  state.counters["per_vertex"] =
      benchmark::Counter(static_cast<double>(vertices), benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

// 100 x 200 = 20,000 and 200 x 400 = 80,000 distinct vertices.
BENCHMARK(BM_ReadShapeFile)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
