// How the readers grow with their input: each kind of input read at n and at
// 8n elements, in the same iteration, and the ratio of the two times reported
// (counter x8_ratio). A reader linear in its input gives about 8; one whose
// cost per element grows with the count gives far more (64 for a quadratic
// one). Run with repetitions to read the medians:
//
//   build/growth_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// The time reported is that of both readings. Every input is generated once,
// into a temporary folder removed at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/l2installation.h"
#include "config/settings.h"
#include "mecha/designreader.h"
#include "mecha/mechanic.h"
#include "mecha/parts.h"
#include "mecha/modelstore.h"
#include "mecha/parameter.h"
#include "mecha/suffile.h"
#include "motion/motion.h"
#include "motionfile/framereader.h"
#include "platform/files.h"
#include "platform/folderlistings.h"
#include "text/path.h"
#include "text/tokenreader.h"

namespace {

namespace fs = std::filesystem;

// The member initializer runs before the constructor body, so path is set when the directories are
// created. The process id in the name keeps two runs at the same time out of each other's files.
struct BenchFolder {
  fs::path path = fs::temp_directory_path() / ("ladder-growth-bench-" + std::to_string(::getpid()));
  BenchFolder() { fs::create_directories(path); }
  ~BenchFolder() {
    // The error_code overload is used because an exception leaving a destructor would end the
    // process; a folder that cannot be removed is left behind silently.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// Made on the first call and removed at normal exit. Registering the kinds only stores their
// makers, so the folder first appears when a maker writes its input.
BenchFolder& folder() {
  static BenchFolder made;
  return made;
}

// Writes a file below the folder; its program path.
std::string writeFile(const std::string& relative, const std::string& bytes) {
  const fs::path file = folder().path / relative;
  fs::create_directories(file.parent_path());
  // The temporary stream is closed at the end of this statement, so the bytes are flushed before
  // the path is handed out. Binary mode keeps the line ends as the caller wrote them, and an
  // existing file is replaced, as happens to P.SUF each time a design input is made.
  std::ofstream(file, std::ios::binary) << bytes;
  return platform::fromHostPath(file.string());
}

// Ends with a backslash, so callers append a file or folder name directly.
std::string programFolder() { return platform::fromHostPath(folder().path.string()) + "\\"; }

// Every folder set here is the bench folder, so designs and parts named in an input are looked for
// among the generated files. Built once and handed out by reference for the rest of the run.
const ConversionSettings& conversionSettings() {
  static const ConversionSettings made = [] {
    ToolsetSettings settings;
    settings.PartsDir = settings.SimplePartsDir = programFolder();
    settings.MechaDir = settings.ConnectionDir = programFolder();
    return conversionSettingsOf(settings);
  }();
  return made;
}

// Wraps an input in the smallest frame file used here: the frame range, then header, then the
// CAMERA and TARGET blocks, then blocks, then the closing mark. header and blocks must bring their
// own line ends, since nothing is inserted between the pieces.
std::string frameFile(const std::string& name, int frames, const std::string& header, const std::string& blocks) {
  return writeFile(name, "/*\tKIRO-L1 Motion Editor\r\nVersion 1.10(:\r\nFrame: 0 " + std::to_string(frames) +
                             "\r\n" + header +
                             "Motion: 0\r\n\tMechanic: CAMERA\r\n\tBezier:\r\n\t\t( 1000 0 0 )\r\n"
                             "Motion: 0\r\n\tMechanic: TARGET\r\n\tBezier:\r\n\t\t( 0 0 0 )\r\n" +
                             blocks + ":)*/\r\n");
}

// Reads a frame file; false when it did not read.
bool readFrame(const std::string& file) {
  // A new store for each reading: one kept between readings could answer later iterations from
  // what it already holds, and the times would no longer be those of reading.
  ModelStore store;
  Path path;
  path.useSettings(conversionSettings());
  FrameFileResult read = ReadFrameFile(file, path, conversionSettings(), store);
  benchmark::DoNotOptimize(read.lastFrame);
  return read.scene.has_value();
}

// The parts of a design read, or only those that are units.
int partsOf(const MechaDesign& design, bool units) {
  // A unit is a part whose shape is a mechanic. A part may have no shape, so the pointer is tested
  // first; such a part still counts when units is false.
  int count = 0;
  for (const Parts* part = design.parts.first(); part != nullptr; part = part->next) {
    if (!units || (part->shape() != nullptr && part->shape()->isMechanic())) ++count;
  }
  return count;
}

// One kind of input: makes the input of n elements and returns its reading.
using Reading = std::function<bool()>;
using Maker = std::function<Reading(int n)>;

// n is the smaller size; make is called with n and with 8 n. Making an input writes its files,
// while the returned Reading only reads them and can be run again and again.
struct Kind {
  const char* name;
  int n;
  Maker make;
};

// Joins element(0) to element(n - 1) in that order; the text is empty for n = 0.
std::string repeated(int n, const std::function<std::string(int)>& element) {
  std::string text;
  for (int i = 0; i < n; ++i) text += element(i);
  return text;
}

// Reads the design of file, checking that n parts were read (or n units).
Reading designReading(const std::string& file, int n, bool units) {
  // Captured by value, because the reading runs long after this function has returned.
  return [file, n, units] {
    ModelStore store;
    Path path;
    path.useSettings(conversionSettings());
    path.append(programFolder());
    MechaDesign design;
    // The count is compared with n so that a reader that stops early or drops parts is reported as
    // a failure and not as a fast one.
    return readMechaDesign(file, path, design, store) && partsOf(design, units) == n;
  };
}

// A frame file of one object along a short path over 10 n frames, with n keys
// of one list, written first frame first or last frame first.
enum class KeyList { kPosition, kDirection, kScale };

Maker keyList(KeyList list, bool descending) {
  return [list, descending](int n) {
    // Ascending gives 0 to n - 1, descending n down to 1. Callers multiply by 10, so with n = 2000
    // the keys lie on frames 0 to 19990 or 20000 down to 10: all distinct and within the file's 10
    // n frames.
    const auto frameOf = [n, descending](int i) { return descending ? n - i : i; };
    std::string lists;
    if (list == KeyList::kPosition) {
      lists = "\tPosition:\r\n" + repeated(n, [&](int i) {
                // The second number grows with the frame from 0 towards 300, the length of the
                // path written below. With n = 2000, key 1000 is "10000 150 -1"; the division is
                // whole, so neighbouring keys often share a value.
                return "\t\t" + std::to_string(10 * frameOf(i)) + " " + std::to_string(300 * frameOf(i) / n) +
                       " -1\r\n";
              });
    } else {
      // The path's two ends, then the list.
      lists = "\tPosition:\r\n\t\t0 0 -1\r\n\t\t" + std::to_string(10 * n) + " 300 -1\r\n";
      if (list == KeyList::kDirection) {
        lists += "\tDirection:\r\n" + repeated(n, [&](int i) {
                   // The angle follows the order of writing and not the frame, and starts again at
                   // 0 after 359.
                   return "\t\t" + std::to_string(10 * frameOf(i)) + " ( 0 0 " + std::to_string(i % 360) + " ) 0\r\n";
                 });
      } else {
        lists += "\tScale:\r\n" + repeated(n, [&](int i) {
                   return "\t\t" + std::to_string(10 * frameOf(i)) + " ( 1 1 " + std::to_string(1 + i % 3) + " )\r\n";
                 });
      }
    }
    // List, order and size all go into the name, as in "scaledescending2000.FRM", so the inputs
    // for n and 8 n exist side by side.
    const std::string name = std::string(list == KeyList::kPosition    ? "position"
                                         : list == KeyList::kDirection ? "direction"
                                                                       : "scale") +
                             (descending ? "descending" : "") + std::to_string(n) + ".FRM";
    const std::string file = frameFile(
        name, 10 * n, "",
        "Motion: 0\r\n\tMechanic: NONE\r\n\tBezier:\r\n\t\t( 0 0 0 ) ( 100 0 0 ) ( 200 0 0 ) ( 300 0 0 )\r\n" + lists);
    return Reading([file] { return readFrame(file); });
  };
}

const std::vector<Kind>& kinds() {
  // Registration keeps pointers to these elements, so the vector must stay as it is once built.
  static const std::vector<Kind> made = {
      {"parameter_entries", 10000,
       [](int n) {
         const std::string file =
             writeFile("param" + std::to_string(n) + ".txt",
                       "( 0 0" + repeated(n, [](int i) { return " ( " + std::to_string(i % 90) + " 0 0 )"; }) + " )");
         return Reading([file] {
           TokenReader reader(file);
           MechanicParameter parameter;
           return parameter.read(reader) && parameter.count > 0;
         });
       }},
      {"parameter_open_tokens", 20000,
       [](int n) {
         // Writes n opening parentheses and a single closing one, so the nesting is never closed.
         // The reading must still succeed with a positive count, or the benchmark reports an
         // error.
         const std::string file =
             writeFile("open" + std::to_string(n) + ".txt", "( 0 0" + repeated(n, [](int) { return " ("; }) + " )");
         return Reading([file] {
           TokenReader reader(file);
           MechanicParameter parameter;
           return parameter.read(reader) && parameter.count > 0;
         });
       }},
      {"tokens", 200000,
       [](int n) {
         // The longest token at 8 n is 1599999, seven characters, which fits the reading's buffer
         // easily.
         const std::string file =
             writeFile("tokens" + std::to_string(n) + ".txt", repeated(n, [](int i) { return std::to_string(i) + " "; }));
         return Reading([file] {
           TokenReader reader(file);
           char token[128];
           long long count = 0;
           while (reader.nextToken(token, sizeof token) != 0) ++count;
           return count > 0;
         });
       }},
      {"frame_objects", 500,
       [](int n) {
         // The frame range stays at 100 for both sizes, so only the number of objects changes
         // between the two readings.
         const std::string file =
             frameFile("objects" + std::to_string(n) + ".FRM", 100, "", repeated(n, [](int i) {
               return "Motion: 0\r\n\tMechanic: NONE\r\n\tBezier:\r\n\t\t( " + std::to_string(i) + " 0 0 )\r\n";
             }));
         return Reading([file] { return readFrame(file); });
       }},
      {"mechanic_list_names", 5000,
       [](int n) {
         const std::string file = frameFile("names" + std::to_string(n) + ".FRM", 100,
                                            "Mechanic:\r\n" + repeated(n, [](int i) {
                                              return "\tMECHA" + std::to_string(i) + "\r\n";
                                            }),
                                            "");
         return Reading([file] { return readFrame(file); });
       }},
      {"path_segments", 2000,
       [](int n) {
         const std::string file = frameFile(
             "path" + std::to_string(n) + ".FRM", 100, "",
             "Motion: 0\r\n\tMechanic: NONE\r\n\tBezier:\r\n\t\t( 0 0 0 )\r\n" + repeated(n, [](int i) {
               // Each element adds three points to the one starting point, so n = 2000 gives a
               // path of 6001 points.
               const std::string x = std::to_string(10 * i);
               return "\t\t( " + x + " 1 0 ) ( " + x + " 2 0 ) ( " + x + " 3 0 )\r\n";
             }));
         return Reading([file] { return readFrame(file); });
       }},
      {"position_keys", 2000, keyList(KeyList::kPosition, false)},
      {"direction_keys", 2000, keyList(KeyList::kDirection, false)},
      {"scale_keys", 2000, keyList(KeyList::kScale, false)},
      // The same keys written last frame first: each goes before all the
      // others read so far.
      {"scale_keys_descending", 2000, keyList(KeyList::kScale, true)},
      {"position_keys_descending", 2000, keyList(KeyList::kPosition, true)},
      // Direction keys out of order: each key turns the keys after it as it is
      // set, which the keys set later depend on, so they are not reordered.
      {"direction_keys_descending", 2000, keyList(KeyList::kDirection, true)},
      {"design_parts", 2000,
       [](int n) {
         // All n parts use this one small shape, so the shape's own size does not grow with the
         // input.
         writeFile("P.SUF", "obj suf p {\n  atr white\n  prim poly ( 0 0 0 10 0 0 10 10 0 )\n}\n");
         const std::string file = writeFile(
             "D" + std::to_string(n) + ".FSC",
             "/* KIRO-L1 Mecha Designer\nVersion 2.0 (:\nParts:\n P.SUF\n:)*/\n#func d( pose[], p )\n{\n" +
                 repeated(n, [](int i) { return "{ mov ( " + std::to_string(i) + " 0 0 ) obj p /* P.SUF */ }\n"; }) +
                 "}\n");
         return designReading(file, n, false);
       }},
      {"design_units", 200,
       [](int n) {
         writeFile("P.SUF", "obj suf p {\n  atr white\n  prim poly ( 0 0 0 10 0 0 10 10 0 )\n}\n");
         // The unit is itself a design with a single part. The outer design places it n times, and
         // the check below counts only parts that are units.
         writeFile("U.FSC", "/* KIRO-L1 Mecha Designer\nVersion 2.0 (:\nParts:\n P.SUF\n:)*/\n#func u( pose[], p )\n"
                            "{\n{ obj p /* P.SUF */ }\n}\n");
         const std::string file = writeFile(
             "M" + std::to_string(n) + ".FSC",
             "/* KIRO-L1 Mecha Designer\nVersion 2.0 (:\nParts:\n U.FSC\n:)*/\n#func m( pose[], p )\n{\n" +
                 repeated(n, [](int i) {
                   return "{ mov ( " + std::to_string(i) + " 0 0 ) /* Unit */ { scal ( 1 1 1 ) mov ( 0 0 0 ) /* U.FSC */ } }\n";
                 }) +
                 "}\n");
         return designReading(file, n, true);
       }},
      {"shape_vertices", 4000,
       [](int n) {
         const std::string file = writeFile(
             "S" + std::to_string(n) + ".SUF", "obj suf s {\n  atr white\n" + repeated(n, [](int i) {
                                                 // No point repeats between polygons: i = 2 gives (2
                                                 // 0 0), (2 10 0) and (2 10 10). Joining equal points
                                                 // therefore cannot shrink the larger input.
                                                 const std::string x = std::to_string(i);
                                                 return "  prim poly ( " + x + " 0 0 " + x + " 10 0 " + x + " 10 10 )\n";
                                               }) + "}\n");
         return Reading([file] {
           ShapeCache shapes;
           Ref<Object> shape = getShape(shapes, file, "s");
           return shape && shape->wireframe().vertexCount() > 0;
         });
       }},
      {"settings_entries", 1000,
       [](int n) {
         const std::string dir = "settings" + std::to_string(n);
         writeFile(dir + "/rezir2.ini", "[KIRO-L2]\r\nMechaDir=mecha\r\n[Attribute]\r\nColors=" + std::to_string(n) +
                                            "\r\n" + repeated(n, [](int i) {
                                              // The keys count from 1 and the names from 0: the
                                              // first line is "Color1=c0,col0,1.0,0.5,0.0". The
                                              // Colors entry above carries the same n and must
                                              // agree with the number of lines.
                                              return "Color" + std::to_string(i + 1) + "=c" + std::to_string(i) +
                                                     ",col" + std::to_string(i) + ",1.0,0.5,0.0\r\n";
                                            }));
         // The last segment is a program name for which no file is written; the ini file lies in
         // the same folder. The path is process-wide, so each reading sets it again: the small and
         // large readings alternate and would otherwise share one folder.
         const std::string program = programFolder() + dir + "\\ladder";
         return Reading([program] {
           platform::setProgramPath(program);
           return !LoadToolsetSettings().colors.empty();
         });
       }},
      {"ladder_ini_lines", 2000,
       [](int n) {
         const std::string dir = "config" + std::to_string(n);
         // L2Dir comes after all the other entries, so a reader going from top to bottom passes n
         // lines before it finds the value.
         writeFile(dir + "/ladder/ladder.ini",
                   "[ladder]\n" + repeated(n, [](int i) { return "Other" + std::to_string(i) + "=x\n"; }) +
                       "L2Dir=/tmp\n");
         // A host path and not a program path, because it goes into an environment variable. The
         // reading sets that variable each time, since the two sizes take turns.
         const std::string config = (folder().path / dir).string();
         return Reading([config] {
           ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
           return RememberedL2Dir().has_value();
         });
       }},
      {"folder_entries", 1000,
       [](int n) {
         const std::string dir = "listed" + std::to_string(n);
         std::vector<std::string> names;
         for (int i = 0; i < n; ++i) {
           writeFile(dir + "/DESIGN" + std::to_string(i) + ".FSC", "");
           // The files are created in upper case and asked for in lower case, so on a
           // case-sensitive file system an exact match is not enough.
           names.push_back(programFolder() + dir + "\\design" + std::to_string(i) + ".fsc");
         }
         // One listings object serves all n lookups of a reading and is dropped afterwards, so the
         // next reading starts from nothing.
         return Reading([names] {
           platform::FolderListings listings;
           for (const std::string& name : names) {
             if (!platform::fileExists(name, &listings)) return false;
           }
           return true;
         });
       }},
  };
  return made;
}

using Clock = std::chrono::steady_clock;

double secondsOf(const Reading& reading, bool& ok) {
  const Clock::time_point start = Clock::now();
  // The reading stands on the left so that it runs even when ok is already false; the other way
  // round, one failure would skip the later readings and leave times near zero.
  ok = reading() && ok;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_Growth(benchmark::State& state, const Kind* kind) {
  // Both inputs are made before the loop, so writing the files is not part of any time.
  const Reading small = kind->make(kind->n);
  const Reading large = kind->make(8 * kind->n);
  double smallSeconds = 0;
  double largeSeconds = 0;
  bool ok = true;
  for (auto _ : state) {
    // Timing both sizes in every iteration exposes them to much the same load on the machine,
    // which keeps their ratio steadier than two separate runs would.
    const double a = secondsOf(small, ok);
    const double b = secondsOf(large, ok);
    smallSeconds += a;
    largeSeconds += b;
    // Registration asks for manual time, so every iteration has to report its own.
    state.SetIterationTime(a + b);
  }
  if (!ok) state.SkipWithError("an input did not read");
  state.counters["n"] = kind->n;
  // A ratio of the sums over all iterations: 3 ms against 24 ms gives 8. The test avoids a
  // division by zero when nothing was timed.
  state.counters["x8_ratio"] = smallSeconds > 0 ? largeSeconds / smallSeconds : 0;
}

// Initialised before main, so the kinds are known when the benchmarks are started. The loop
// variable must be a reference: its address is kept, and a copy would be gone after its turn.
const bool registered = [] {
  for (const Kind& kind : kinds()) {
    benchmark::RegisterBenchmark(kind.name, BM_Growth, &kind)->UseManualTime()->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
