// Reading a large generated scene: the frame file with the designs and shapes
// its objects show, read with the mecha and shape caches empty (cold), read
// again with its designs cached, and the same bytes tokenized by the token
// reader alone.
//
// The scene: 38 objects over 954 frames, showing 16 of 24 designs (eight with
// two to four limb units each, eight vehicles; the eight limb designs are the
// units), whose parts come from six shape files of four meshes each.
//
// Counters: bytes (what one reading reads), and x_tokenizing: the reading's
// time as a multiple of tokenizing those bytes, both measured in the same
// iterations. The time reported is the reading's alone (the caches cleared and
// the scene released outside it).
//
// With LADDER_BENCH_SCENE set to a folder that does not exist yet, the
// installation is generated there and kept: an L1 folder VIREV1 (mecha/,
// motion/SCENE.FRM) beside an L2 folder with the sample's rezir2.ini, on which
// the program's `convert --all` can run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/scenefolder.h"
#include "config/settings.h"
#include "mecha/mechanic.h"
#include "mecha/modelstore.h"
#include "mecha/suffile.h"
#include "motion/motion.h"
#include "motionfile/framereader.h"
#include "platform/files.h"
#include "text/path.h"
#include "text/tokenreader.h"

namespace {

namespace fs = std::filesystem;

constexpr int kObjects = 38;
constexpr int kFrames = 954;
constexpr int kDesignsOfAKind = 8;  // limbs, bodies and vehicles
constexpr int kShapeFiles = 6;
constexpr int kMeshesPerFile = 4;
constexpr double kPi = 3.14159265358979323846;

fs::path sourceTree() {
  if (const char* dir = std::getenv("LADDER_SOURCE_DIR"); dir != nullptr && *dir != '\0') return dir;
  return fs::path(__FILE__).parent_path().parent_path();
}

std::string twoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

std::string shapeFileName(int file) { return "PARTS" + twoDigits(file + 1) + ".SUF"; }
std::string meshName(int file, int mesh) { return "m" + twoDigits(file + 1) + static_cast<char>('a' + mesh); }
std::string limbName(int i) { return "LIMB" + twoDigits(i + 1); }
std::string bodyName(int i) { return "BODY" + twoDigits(i + 1); }
std::string vehicleName(int i) { return "VEH" + twoDigits(i + 1); }

// A shape file of kMeshesPerFile closed tubes, each of rings x sides quads
// (the sizes vary with the file and the mesh), written as the three primitive
// kinds the shape files use.
std::string shapeFile(int file) {
  std::ostringstream text;
  char line[512];
  for (int mesh = 0; mesh < kMeshesPerFile; ++mesh) {
    int rings = 6 + 3 * ((file + mesh) % 5);
    int sides = 10 + 2 * ((file * 3 + mesh) % 7);
    double radius = 20.0 + 5.0 * mesh;
    double height = 40.0 + 10.0 * file;
    text << "obj\r\nsuf " << meshName(file, mesh) << "\r\n{\r\n\tatr Mat" << mesh << "\r\n";
    auto point = [&](int ring, int side) {
      double a = 2.0 * kPi * side / sides;
      double r = radius * (1.0 + 0.3 * std::sin(kPi * ring / rings));
      return std::array<int, 3>{static_cast<int>(std::lround(r * std::cos(a))),
                                static_cast<int>(std::lround(r * std::sin(a))),
                                static_cast<int>(std::lround(height * ring / rings))};
    };
    for (int ring = 0; ring < rings; ++ring) {
      for (int side = 0; side < sides; ++side) {
        auto p0 = point(ring, side);
        auto p1 = point(ring, (side + 1) % sides);
        auto p2 = point(ring + 1, (side + 1) % sides);
        auto p3 = point(ring + 1, side);
        int kind = (ring + side) % 3;
        if (kind == 0) {
          std::snprintf(line, sizeof line, "\tprim poly ( %d %d %d  %d %d %d  %d %d %d  %d %d %d )\r\n", p0[0], p0[1],
                        p0[2], p1[0], p1[1], p1[2], p2[0], p2[1], p2[2], p3[0], p3[1], p3[2]);
        } else if (kind == 1) {
          std::snprintf(line, sizeof line,
                        "\tprim shade ( %d %d %d 0 0 1  %d %d %d 0 0 1  %d %d %d 0 1 0  %d %d %d 1 0 0 )\r\n", p0[0],
                        p0[1], p0[2], p1[0], p1[1], p1[2], p2[0], p2[1], p2[2], p3[0], p3[1], p3[2]);
        } else {
          std::snprintf(line, sizeof line,
                        "\tprim uvpoly ( %d %d %d 0.25 0.5  %d %d %d 0.5 0.5  %d %d %d 0.5 0.75  %d %d %d 0.25 0.75 )\r\n",
                        p0[0], p0[1], p0[2], p1[0], p1[1], p1[2], p2[0], p2[1], p2[2], p3[0], p3[1], p3[2]);
        }
        text << line;
      }
    }
    text << "}\r\n";
  }
  return text.str();
}

// "obj name /* FILE.SUF colour */" with the mesh of a shape file.
std::string placedShape(int file, int mesh, bool parenthesised) {
  std::string name = meshName(file, mesh);
  if (parenthesised) return "obj " + name + " (: " + shapeFileName(file) + " white :)";
  return "obj " + name + " /* " + shapeFileName(file) + " red */";
}

// A limb: a chain of three parts, each turning about x, with two poses.
std::string limbDesign(int i) {
  std::ostringstream text;
  int file = i % kShapeFiles;
  text << "/* KIRO-L1 Mecha Designer\r\nVersion 2.0 (:\r\nParts: \r\n " << shapeFileName(file) << "\r\nPose:\r\n"
       << "0: straight ( 1 3 ( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) ( 0 0 0 ) )\r\n"
       << "1: bent ( 1 3 ( 0 0 0 ) ( 0 0 0 ) ( 45 0 0 ) ( 30 0 0 ) )\r\n"
       << "Info:\r\n\tDisplayOffset: (   0.000   0.000 -50.000 )\r\n\tDisplayScale: 1.000000000000\r\n"
       << "\tGridFlag: 1\r\n\tGridSpacing: 10\r\n:)*/\r\n";
  text << "#func limb" << i + 1 << "( pose[], p )\r\n{\r\n\t{\r\n"
       << "\t\tmov ( (: 0 0 0 :) \\(pose[(p+0)]),(pose[(p+1)]),(pose[(p+2)])\\ )\r\n"
       << "\t\trotx( (: 0 :) \\pose[(p+3)]\\ )\r\n\t\t" << placedShape(file, 0, false) << "\r\n"
       << "\t\t{\r\n\t\t\tmov ( 0 0 -60 )\r\n\t\t\trotx( (: 0 :) \\pose[(p+6)]\\ )\r\n\t\t\t"
       << placedShape(file, 1, false) << "\r\n"
       << "\t\t\t{\r\n\t\t\t\tmov ( 0 0 -50 )\r\n\t\t\t\trotx( (: 0 :) \\pose[(p+9)]\\ )\r\n\t\t\t\t"
       << placedShape(file, 2, true) << "\r\n\t\t\t}\r\n\t\t}\r\n\t}\r\n}\r\n";
  return text.str();
}

int bodyUnits(int i) { return 2 + i % 3; }

// A body: a trunk and a head, and bodyUnits(i) limbs as units hanging from
// the trunk; parts in statement order: trunk, head, the units.
std::string bodyDesign(int i) {
  std::ostringstream text;
  int file = (i + 2) % kShapeFiles;
  int units = bodyUnits(i);
  int parts = 2 + units;
  text << "/* KIRO-L1 Mecha Designer\r\nVersion 2.0 (:\r\nParts: \r\n " << shapeFileName(file) << "\r\n";
  for (int u = 0; u < units; ++u) text << " " << limbName((i + u) % kDesignsOfAKind) << ".FSC\r\n";
  text << "Pose:\r\n";
  for (int pose = 0; pose < 3; ++pose) {
    text << pose << ": pose" << pose << " ( 1 " << parts << " ( 0 0 " << 10 * pose << " )";
    for (int part = 0; part < parts; ++part) text << " ( " << (part >= 2 ? 30 * pose : 0) << " 0 0 )";
    text << " )\r\n";
  }
  text << "Info:\r\n\tDisplayScale: 0.500000000000\r\n\tMeshFlag: 1\r\n\tMeshSpacing: 50\r\n\tCurrentFrame: 0\r\n"
       << ":)*/\r\n";
  text << "#func body" << i + 1 << "( pose[], p )\r\n{\r\n\t{\r\n"
       << "\t\tmov ( (: 0 0 60 :) \\(pose[(p+0)]),(pose[(p+1)]),(pose[(p+2)])\\ )\r\n"
       << "\t\trotz( (: 0 :) \\pose[(p+5)]\\ )\r\n\t\t" << placedShape(file, 3, true) << "\r\n"
       << "\t\t{\r\n\t\t\tmov ( 0 0 100 )\r\n\t\t\t" << placedShape(file, 0, false) << "\r\n\t\t}\r\n";
  for (int u = 0; u < units; ++u) {
    double angle = 360.0 * u / units;
    text << "\t\t{\r\n\t\t\tmov ( " << std::lround(50 * std::cos(angle * kPi / 180)) << " "
         << std::lround(50 * std::sin(angle * kPi / 180)) << " 90 )\r\n"
         << "\t\t\trotz( " << angle << " )\r\n"
         << "\t\t\trotx( (: 0 :) \\pose[(p+" << 9 + 3 * u << ")]\\ )\r\n\t\t\t/* Unit */\r\n\t\t\t{\r\n"
         << "\t\t\t\tscal ( 1 1 1 )\r\n\t\t\t\tmov ( 0 0 0 )\r\n\t\t\t\t/* " << limbName((i + u) % kDesignsOfAKind)
         << ".FSC */\r\n\t\t\t}\r\n\t\t}\r\n";
  }
  text << "\t}\r\n}\r\n";
  return text.str();
}

// A vehicle: a chassis with four to seven wheels, no units.
std::string vehicleDesign(int i) {
  std::ostringstream text;
  int file = (i + 4) % kShapeFiles;
  int wheels = 4 + i % 4;
  text << "/* KIRO-L1 Mecha Designer\r\nVersion 1.1\r\nParts: \r\n " << shapeFileName(file) << "\r\n*/\r\nfram\r\n{\r\n"
       << "\t{\r\n\t\tmov ( 0 0 20 )\r\n\t\t" << placedShape(file, 1, false) << "\r\n";
  for (int w = 0; w < wheels; ++w) {
    text << "\t\t{\r\n\t\t\tmov ( " << (w / 2) * 40 - 50 << " " << (w % 2 == 0 ? 45 : -45) << " 0 )\r\n"
         << "\t\t\trotx( 90 )\r\n\t\t\tscal ( 0.5 0.5 0.25 )\r\n\t\t\t" << placedShape(file, 2 + w % 2, false)
         << "\r\n\t\t}\r\n";
  }
  text << "\t}\r\n}\r\n";
  return text.str();
}

// Object i shows a body (even i) or a vehicle (odd i).
bool showsBody(int object) { return object % 2 == 0; }
int designOf(int object) { return (object / 2) % kDesignsOfAKind; }

std::string bezierLoop(double radius, double height, int segments) {
  std::string text = "\tBezier:\r\n";
  char line[128];
  double handle = radius * 2.0 * kPi / segments / 3.0;
  for (int k = 0; k <= segments; ++k) {
    double a = 2.0 * kPi * k / segments;
    double x = radius * std::cos(a);
    double y = radius * std::sin(a);
    double z = height + 50.0 * std::sin(3.0 * a);
    double tx = -std::sin(a) * handle;
    double ty = std::cos(a) * handle;
    if (k > 0) {
      std::snprintf(line, sizeof line, "\t\t( %.0f %.0f %.0f )\r\n", x - tx, y - ty, z);
      text += line;
    }
    std::snprintf(line, sizeof line, "\t\t( %.0f %.0f %.0f )\r\n", x, y, z);
    text += line;
    if (k < segments) {
      std::snprintf(line, sizeof line, "\t\t( %.0f %.0f %.0f )\r\n", x + tx, y + ty, z);
      text += line;
    }
  }
  return text;
}

// The frame file: a travelling camera, its target, and kObjects objects on
// loops with position, direction, scale and (for the bodies) parameter keys.
std::string frameFile() {
  std::ostringstream text;
  text << "/*\t\t\t\t\t\t\tKIRO-L1 Motion Editor\r\n                                  Version 1.10(:\r\n";
  text << "Frame: 1 " << kFrames << "\r\nLight: ( -50 -30 -80 )\r\n";
  text << "Motion: 0\r\n\tMechanic: CAMERA\r\n" << bezierLoop(4000, 1500, 8);
  text << "\tPosition:\r\n\t\t1 0 0 1\r\n\t\t" << kFrames << " 20000 0 1\r\n";
  text << "Motion: 0\r\n\tMechanic: TARGET\r\n\tBezier:\r\n\t\t( 0 0 100 )\r\n";
  for (int i = 0; i < kObjects; ++i) {
    bool body = showsBody(i);
    int design = designOf(i);
    text << "Motion: " << i + 1 << "\r\n\tMechanic: " << (body ? bodyName(design) : vehicleName(design)) << ".FSC\r\n";
    text << "\tFrame: 1 " << kFrames << "\r\n" << bezierLoop(500.0 + 40.0 * i, 10.0 * i, 12 + i % 8);
    text << "\tPosition:\r\n";
    constexpr int kPositionKeys = 12;
    for (int k = 0; k <= kPositionKeys; ++k) {
      int frame = 1 + k * (kFrames - 1) / kPositionKeys;
      text << "\t\t" << frame << " " << 2000.0 * k / kPositionKeys << (k % 3 == 1 ? " 1 0.5 1.5" : " 0 1") << "\r\n";
    }
    text << "\tDirection:\r\n";
    constexpr int kDirectionKeys = 10;
    for (int k = 0; k <= kDirectionKeys; ++k) {
      int frame = 1 + k * (kFrames - 1) / kDirectionKeys;
      text << "\t\t" << frame << " ( 0 " << (k % 4) * 15 << " " << (k % 3) * 30 << " ) 0"
           << (k % 2 == 0 ? " Forward" : "") << "\r\n";
    }
    text << "\tScale:\r\n\t\t1 ( 1 1 1 )\r\n\t\t" << kFrames / 2 << " ( 1.25 1.25 1.25 )\r\n\t\t" << kFrames
         << " ( 1.5 1.5 1.5 )\r\n";
    if (body) {
      int parts = 2 + bodyUnits(design);
      text << "\tParameter:\r\n";
      for (int frame = 1; frame <= kFrames; frame += 20) {
        int swing = (frame / 20) % 2 == 0 ? 60 : -60;
        text << "\t\t" << frame << " ( 1 " << parts << " ( 0 0 60 ) ( 0 0 " << frame % 90 << " ) ( 0 0 0 )";
        for (int part = 2; part < parts; ++part) text << " ( " << (part % 2 == 0 ? swing : -swing) << " 0 0 )";
        text << " )\r\n";
      }
    }
  }
  text << ":)*/\r\n";
  return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) std::abort();
}

// The generated installation, set up as the program's settings would name it.
class Installation {
 public:
  Installation() {
    root_ = bench::sceneFolder(keep_);
    writeInstallation();

    std::string base = platform::fromHostPath(root_.string()) + "\\";
    ToolsetSettings settings;
    settings.MechaDir = base + "L2\\mecha\\";
    settings.ConnectionDir = base + "L2\\connection\\";
    settings.MotionDir = base + "L2\\motion\\";
    settings.PartsDir = settings.SimplePartsDir = base + "L2\\parts\\";
    settings.ExecDir = base + "L2\\bin\\";
    l1MechaDir = base + "VIREV1\\mecha\\";
    frameFileName = base + "VIREV1\\motion\\SCENE.FRM";
    conversion = conversionSettingsOf(settings);
    models.shapes.useListings(&listings);
  }
  ~Installation() {
    if (keep_) return;
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  Path searchPath() const {
    Path path;
    path.useSettings(conversion);
    path.useListings(&listings);
    path.append(l1MechaDir);
    return path;
  }

  ConversionSettings conversion;
  // The run's caches and folder listings, kept from one reading to the next
  // unless emptied.
  ModelStore models;
  mutable platform::FolderListings listings;
  std::string l1MechaDir;
  std::string frameFileName;
  std::vector<std::string> designFiles;  // program paths, designs and shape files
  std::size_t frameBytes = 0;
  std::size_t allBytes = 0;  // the frame file, the designs and the shape files

 private:
  void writeInstallation() {
    fs::path l1 = root_ / "VIREV1";
    fs::path mecha = l1 / "mecha";
    fs::create_directories(mecha);
    fs::create_directories(l1 / "motion");
    fs::copy(sourceTree() / "examples/L2", root_ / "L2", fs::copy_options::recursive);
    fs::copy_file(sourceTree() / "examples/VIREV1/PIK.EXE", l1 / "PIK.EXE");
    fs::copy_file(sourceTree() / "examples/VIREV1/VIREV1.INI", l1 / "VIREV1.INI");
    fs::path thumbnail = sourceTree() / "examples/VIREV1/mecha/ROBO.BMP";

    auto add = [&](const fs::path& path, const std::string& text) {
      writeFile(path, text);
      designFiles.push_back(platform::fromHostPath(path.string()));
      allBytes += text.size();
    };
    for (int file = 0; file < kShapeFiles; ++file) add(mecha / shapeFileName(file), shapeFile(file));
    for (int i = 0; i < kDesignsOfAKind; ++i) {
      add(mecha / (limbName(i) + ".FSC"), limbDesign(i));
      add(mecha / (bodyName(i) + ".FSC"), bodyDesign(i));
      add(mecha / (vehicleName(i) + ".FSC"), vehicleDesign(i));
      for (const std::string& name : {limbName(i), bodyName(i), vehicleName(i)}) {
        fs::copy_file(thumbnail, mecha / (name + ".BMP"));
      }
    }
    std::string frames = frameFile();
    writeFile(l1 / "motion/SCENE.FRM", frames);
    frameBytes = frames.size();
    allBytes += frames.size();
  }

  fs::path root_;
  bool keep_ = false;
};

Installation& installation() {
  static Installation instance;
  return instance;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every token of a file, as the readers take them.
long tokenize(const std::string& fileName) {
  TokenReader reader(fileName);
  char token[128];
  long tokens = 0;
  while (reader.nextToken(token, sizeof token) != 0) ++tokens;
  return tokens;
}

// Seconds to tokenize the frame file, and with `designs` its designs and shapes too.
double tokenizingSeconds(bool designs) {
  const Installation& files = installation();
  auto start = std::chrono::steady_clock::now();
  long tokens = tokenize(files.frameFileName);
  if (designs) {
    for (const std::string& file : files.designFiles) tokens += tokenize(file);
  }
  benchmark::DoNotOptimize(tokens);
  return secondsSince(start);
}

void clearCaches() {
  installation().models.clear();
  installation().listings.clear();
}

// One reading of the scene; its time in seconds. The scene is released after
// the clock stops.
double readScene() {
  Installation& files = installation();
  std::optional<FrameFileResult> read;
  auto start = std::chrono::steady_clock::now();
  read.emplace(ReadFrameFile(files.frameFileName, files.searchPath(), files.conversion, files.models));
  double seconds = secondsSince(start);
  if (read->lastFrame != kFrames || read->scene->objectCount() != kObjects) std::abort();
  benchmark::DoNotOptimize(read->scene->objects());
  return seconds;
}

// Reading with the caches emptied before every reading (cold) or kept from a
// first reading before the clock starts (cached).
void readingBench(benchmark::State& state, bool cold) {
  const Installation& files = installation();
  clearCaches();
  if (!cold) readScene();
  double reading = 0;
  double tokenizing = 0;
  for (auto _ : state) {
    if (cold) clearCaches();
    double seconds = readScene();
    state.SetIterationTime(seconds);
    reading += seconds;
    tokenizing += tokenizingSeconds(cold);
  }
  clearCaches();
  std::size_t bytes = cold ? files.allBytes : files.frameBytes;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["x_tokenizing"] = reading / tokenizing;
}

void BM_ReadCold(benchmark::State& state) { readingBench(state, true); }
void BM_ReadCached(benchmark::State& state) { readingBench(state, false); }

// The token reader alone over the frame file (0) or over it, the designs and
// the shape files (1).
void BM_Tokenize(benchmark::State& state) {
  bool designs = state.range(0) != 0;
  for (auto _ : state) state.SetIterationTime(tokenizingSeconds(designs));
  std::size_t bytes = designs ? installation().allBytes : installation().frameBytes;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_ReadCold)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCached)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tokenize)->ArgName("designs")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
