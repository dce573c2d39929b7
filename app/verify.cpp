// The check of L2 motion files, and the command line's reading of frame files.
#include "app/verify.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <utility>

#include "app/conversioncontext.h"
#include "app/mechaconversion.h"
#include "config/paths.h"
#include "config/settings.h"
#include "mecha/mechanic.h"
#include "mecha/modelstore.h"
#include "motion/motion.h"
#include "motionfile/framereader.h"
#include "motionfile/motionwriter.h"
#include "motionfile/scene.h"
#include "motionfile/screeninfo.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/sjis.h"
#include "platform/ui.h"
#include "text/path.h"

namespace {

// What the frame-file reader returns, with plain pointers into it.
struct SceneFile {
  // The header's last frame, or -1 when the file cannot be used.
  std::int32_t read(std::string_view fileName, const Path& searchPath, ModelStore& store) {
    FrameFileResult result = ReadFrameFile(fileName, searchPath, searchPath.settings(), store);
    scene = std::move(result.scene);
    if (scene) {
      objects = scene->objects();
      camera = &scene->camera();
    }
    return result.lastFrame;
  }

  std::optional<Scene> scene;
  Motion* objects = nullptr;
  CameraMotion* camera = nullptr;
};

std::optional<std::string> readBytes(std::string_view fileName, platform::FolderListings* listings = nullptr) {
  platform::BinaryFile file(fileName, listings);
  if (!file.isOpen()) return std::nullopt;
  std::string bytes;
  char block[65536];
  for (std::size_t count; (count = file.read(block, sizeof block)) > 0;) bytes.append(block, count);
  return bytes;
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The whole of text as an integer, if it is one.
std::optional<long long> integerOf(std::string_view text) {
  const std::string digits(text);
  char* end = nullptr;
  const long long value = std::strtoll(digits.c_str(), &end, 10);
  if (digits.empty() || *end != '\0') return std::nullopt;
  return value;
}

constexpr std::string_view kHeaderEnd = ":)*/";
constexpr std::string_view kBodyEnd = "}\r\n#endframe\r\n";

// One table of the array body: "\d" (motion) or "\p" (parameters) and how
// many numbers it holds.
struct Table {
  bool found = false;
  long long numbers = 0;
};

// What the header and the reader say about one object, and what the body holds for it.
struct ObjectCheck {
  std::string mechaName;
  const Motion* motion = nullptr;
  Table motionTable;
  Table parameterTable;
};

class MotionFileCheck {
 public:
  // run is the check's own: it asks nothing, and its caches see nothing the
  // conversions read.
  MotionFileCheck(std::string_view fileName, const ConversionContext& run)
      : fileName_(fileName), run_(run) {}

  VerifyOutcome run() {
    const std::optional<std::string> bytes = readBytes(fileName_, &run_.listings());
    if (!bytes) return fail("the file cannot be read");
    text_ = *bytes;
    const std::vector<std::string_view> lines = splitLines(text_);
    if (lines.size() < 3 || lines[0] != "/*\t\t\t\t\t\t\tZoetrix" || !startsWith(lines[2], "Frame: 1 "))
      return fail("the file does not begin with an L2 motion header");

    // The objects of the header: every "\tMechanic:" line after the camera's and the target's.
    std::size_t line = 0;
    std::vector<std::string> names;
    for (; line < lines.size() && lines[line] != kHeaderEnd; ++line) {
      if (startsWith(lines[line], "\tMechanic: ")) names.emplace_back(lines[line].substr(11));
    }
    if (line == lines.size()) return fail("the header does not end");
    if (names.size() < 2 || names[0] != "CAMERA" || names[1] != "TARGET")
      return fail("the header has no camera and target blocks");

    // The L2 file names the same files as its source but resolves them along
    // other folders: it is read into caches of its own.
    ModelStore models;
    models.shapes.useListings(&run_.listings());
    SceneFile scene;
    count_ = scene.read(fileName_, run_.searchPath(), models);
    if (count_ < 0) return fail("the header does not parse");
    for (std::size_t i = 2; i < names.size(); ++i) objects_.push_back(ObjectCheck{names[i], nullptr, {}, {}});
    std::size_t read = 0;
    for (const Motion* object = scene.objects; object != nullptr; object = object->next, ++read) {
      if (read < objects_.size()) objects_[read].motion = object;
    }
    if (read != objects_.size()) {
      return fail(platform::formatText("the header names %zu objects, %zu of them read back", objects_.size(), read));
    }
    for (std::size_t k = 0; k < objects_.size(); ++k) {
      if (objects_[k].motion->lastFrame > count_)
        return fail(platform::formatText("object %zu runs past the header's last frame %d", k + 1, count_));
    }
    for (const ObjectCheck& object : objects_) {
      if (object.mechaName != "NONE" && !l2MechaExists(object.mechaName))
        return fail(platform::formatText(platform::sjis("ファイル '%s' が見つかりません。"), object.mechaName.c_str()));
    }
    camera_ = scene.camera;
    return checkBody(lines, line + 1);
  }

 private:
  static VerifyOutcome fail(std::string reason) { return VerifyOutcome{false, std::move(reason)}; }

  bool l2MechaExists(const std::string& name) const {
    platform::FolderListings* listings = &run_.listings();
    if (IsAbsolutePath(name)) return platform::fileExists(name, listings);
    const ConversionSettings& settings = run_.conversion();
    return platform::fileExists(settings.MechaDir + name, listings) ||
           platform::fileExists(settings.ConnectionDir + name, listings);
  }

  // The table opened by line ("#init \d3[]={..."): its kind, index and numbers
  // up to its closing "}\"; line moves to the table's last line.
  std::optional<std::string> readTable(const std::vector<std::string_view>& lines, std::size_t& line) {
    std::string_view opening = lines[line];
    const char kind = opening[7];
    const std::size_t bracket = opening.find("[]={");
    const std::optional<long long> index =
        bracket == std::string_view::npos ? std::nullopt : integerOf(opening.substr(8, bracket - 8));
    if (!index || (kind != 'd' && kind != 'p')) return "a table line cannot be read: " + std::string(opening);
    std::string content(opening.substr(bracket + 4));
    while (content.size() < 2 || content.substr(content.size() - 2) != "}\\") {
      if (++line == lines.size()) return std::string("the file ends inside a table");
      content += lines[line];
    }
    content.resize(content.size() - 2);
    long long numbers = 0;
    std::size_t start = 0;
    while (start <= content.size()) {
      std::size_t comma = content.find(',', start);
      if (comma == std::string::npos) comma = content.size();
      std::string number = content.substr(start, comma - start);
      char* end = nullptr;
      std::strtod(number.c_str(), &end);
      while (*end == ' ') ++end;
      if (end == number.c_str() || *end != '\0') return "a table holds something other than numbers: " + number;
      ++numbers;
      start = comma + 1;
    }
    Table* table = nullptr;
    if (*index == 0 && kind == 'd') {
      table = &cameraTable_;
    } else if (*index >= 1 && static_cast<std::size_t>(*index) <= objects_.size()) {
      ObjectCheck& object = objects_[*index - 1];
      table = kind == 'd' ? &object.motionTable : &object.parameterTable;
    }
    if (table == nullptr || table->found)
      return platform::formatText("a table for object %lld that the header does not describe", *index);
    *table = Table{true, numbers};
    return std::nullopt;
  }

  VerifyOutcome checkBody(const std::vector<std::string_view>& lines, std::size_t line) {
    if (text_.size() < kBodyEnd.size() || text_.substr(text_.size() - kBodyEnd.size()) != kBodyEnd)
      return fail("the file does not end with \"#endframe\"");

    for (; line < lines.size() && !startsWith(lines[line], "#frame("); ++line) {
      if (startsWith(lines[line], "#init \\")) {
        if (std::optional<std::string> problem = readTable(lines, line)) return fail(*problem);
      }
    }
    if (line == lines.size()) return fail("the body has no \"#frame\" line");
    const std::string frameLine = platform::formatText("#frame(fno, %d, %d)", 1, count_);
    if (lines[line] != frameLine) return fail("the body's frame range is not the header's: " + std::string(lines[line]));

    // The camera's block, then one block per object.
    std::string cameraBlock;
    for (++line; line < lines.size() && !startsWith(lines[line], "#if (") && lines[line] != "}"; ++line) {
      cameraBlock += lines[line];
    }
    const bool cameraMoves = camera_->data || (camera_->target != nullptr && camera_->target->data);
    if (cameraBlock.find("\\d0[") != std::string::npos || cameraMoves) {
      if (!cameraTable_.found) return fail("the camera's table is missing");
      if (cameraTable_.numbers % 9 != 0) return fail("the camera's table does not hold whole frames");
    }

    std::size_t k = 0;
    while (line < lines.size() && startsWith(lines[line], "#if (")) {
      if (k == objects_.size()) return fail("the body has more object blocks than the header describes");
      ObjectCheck& object = objects_[k++];
      const Motion& motion = *object.motion;
      const std::string guard =
          platform::formatText("#if ( %d <= fno && fno < %d)", motion.firstFrame, motion.lastFrame + 1);
      if (lines[line] != guard) return fail(platform::formatText("object %zu's block has another frame range", k));
      std::string block;
      for (++line; line < lines.size() && lines[line] != "#endif"; ++line) block += lines[line];
      if (line == lines.size()) return fail(platform::formatText("object %zu's block does not end", k));
      ++line;
      if (std::optional<std::string> problem = checkObject(object, k, block)) return fail(*problem);
    }
    if (k != objects_.size()) return fail(platform::formatText("the body has blocks for %zu of %zu objects", k, objects_.size()));
    if (line + 2 != lines.size()) return fail("the body does not end after the last object's block");
    return VerifyOutcome{true, {}};
  }

  static std::optional<std::string> checkObject(const ObjectCheck& object, std::size_t k, const std::string& block) {
    const Motion& motion = *object.motion;
    const long long frames = static_cast<long long>(motion.lastFrame) - motion.firstFrame + 1;
    const bool usesMotionTable = block.find(platform::formatText("\\d%zu[", k)) != std::string::npos;
    if (usesMotionTable || motion.data) {
      if (!object.motionTable.found) return platform::formatText("object %zu's motion table is missing", k);
      if (object.motionTable.numbers != 9 * frames)
        return platform::formatText("object %zu's motion table holds %lld numbers for %lld frames", k,
                                    object.motionTable.numbers, frames);
    }
    const bool usesParameters = block.find(platform::formatText("(p%zu[],", k)) != std::string::npos;
    if (!usesParameters) return std::nullopt;
    if (!object.parameterTable.found) return platform::formatText("object %zu's parameter table is missing", k);
    const std::string rowPrefix = platform::formatText("#do \\q = (fix((fno-%d))) * ", motion.firstFrame);
    const std::size_t at = block.find(rowPrefix);
    long long expected = 0;
    if (at != std::string::npos) {
      std::size_t end = block.find('\\', at + rowPrefix.size());
      const std::optional<long long> width = integerOf(block.substr(at + rowPrefix.size(), end - at - rowPrefix.size()));
      if (!width) return platform::formatText("object %zu's parameter rows cannot be read", k);
      expected = *width * frames;
    } else {
      expected = object.parameterTable.numbers % 3 == 0 ? object.parameterTable.numbers : -1;
    }
    if (object.parameterTable.numbers != expected || expected <= 0)
      return platform::formatText("object %zu's parameter table does not hold whole frames", k);
    return std::nullopt;
  }

  std::string fileName_;
  const ConversionContext& run_;
  std::string text_;
  std::int32_t count_ = -1;
  const CameraMotion* camera_ = nullptr;
  Table cameraTable_;
  std::vector<ObjectCheck> objects_;
};

// The prompts of a check, which writes no L2 file and asks nothing.
class NoPrompts : public ConversionPrompts {
 public:
  int askOverwrite(ConvertedFile, std::string_view, const std::string&) override { return platform::kIdCancel; }
  void reportFailure(const std::string&) override {}
};

// One piece of a body line: a printed number, or the text between numbers.
struct Piece {
  bool number = false;
  std::string_view text;
};

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Whether a printed number starts at line[i]; digits of names ("\\d3[p+0]",
// "rotz") belong to the text.
bool startsNumber(std::string_view line, std::size_t i) {
  if (i > 0) {
    const unsigned char before = static_cast<unsigned char>(line[i - 1]);
    if (std::isalpha(before) || before == '+' || before == '\\' || isDigit(line[i - 1])) return false;
  }
  if (isDigit(line[i])) return true;
  return line[i] == '-' && i + 1 < line.size() && isDigit(line[i + 1]);
}

std::vector<Piece> piecesOf(std::string_view line) {
  std::vector<Piece> pieces;
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t start = i;
    const bool number = startsNumber(line, i);
    if (number) {
      ++i;
      while (i < line.size() && (isDigit(line[i]) || line[i] == '.')) ++i;
    } else {
      do ++i;
      while (i < line.size() && !startsNumber(line, i));
    }
    pieces.push_back({number, line.substr(start, i - start)});
  }
  return pieces;
}

// Table rows and constants are computed from the source's unrounded motion: two
// writings of it agree in their text and in each number up to one unit of its
// last printed digit. Blanks that pad the numbers are not compared.
bool sameWithinPrinting(std::string_view want, std::string_view have) {
  if (want == have) return true;
  const auto trimmed = [](std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
  };
  const std::vector<Piece> a = piecesOf(want);
  const std::vector<Piece> b = piecesOf(have);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].number != b[i].number) return false;
    if (!a[i].number) {
      if (trimmed(a[i].text) != trimmed(b[i].text)) return false;
      continue;
    }
    const std::size_t point = a[i].text.find('.');
    const std::size_t decimals = point == std::string_view::npos ? 0 : a[i].text.size() - point - 1;
    if (b[i].text.find('.') == std::string_view::npos ? decimals != 0 : b[i].text.size() - b[i].text.find('.') - 1 != decimals)
      return false;
    const double unit = std::pow(10.0, -static_cast<double>(decimals));
    const double x = std::strtod(std::string(a[i].text).c_str(), nullptr);
    const double y = std::strtod(std::string(b[i].text).c_str(), nullptr);
    if (std::fabs(x - y) > unit * 1.001) return false;
  }
  return true;
}

std::string headerOf(const std::string& text) {
  const std::size_t end = text.find("\r\n:)*/\r\n");
  return end == std::string::npos ? text : text.substr(0, end);
}

// A file name for the comparison's own conversion, in the system's temporary folder.
std::string scratchFileName() {
  static std::random_device random;
  const char* folder = std::getenv("TMPDIR");
  std::string host = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  host += platform::formatText("/ladder-verify-%08x%08x.L2M", random(), random());
  return platform::fromHostPath(host);
}

// Converts source as the motion conversion would (mechas pointed at their L2
// copies) into a scratch file and compares the headers line by line.
// The check's run has read nothing into its caches: the L1 source resolves
// the names along other folders than its L2 copy did.
VerifyOutcome compareWithSource(ConversionContext& run, std::string_view l2Motion, std::string_view source) {
  const std::string scratch = scratchFileName();
  {
    SceneFile scene;
    if (scene.read(source, run.l1SearchPath(), run.models()) < 0) {
      return VerifyOutcome{false, platform::formatText(platform::sjis("モーションファイル %s を読み込めませんでした"),
                                                       std::string(source).c_str())};
    }
    for (Motion* object = scene.objects; object != nullptr; object = object->next) {
      if (!object->mecha) continue;
      const std::string target = MechaTargetPath(run, object->mecha->fileName());
      if (target.size() <= Object::kFileNameCapacity) object->mecha->setFileName(target);
    }
    if (const MotionWriteResult written = WriteMotionFile(*scene.scene, run.conversion(), scratch); !written)
      return VerifyOutcome{false, written.error};
  }
  const std::optional<std::string> expectedBytes = readBytes(scratch);
  platform::deleteFile(scratch);
  const std::optional<std::string> actualBytes = readBytes(l2Motion);
  if (!expectedBytes || !actualBytes) return VerifyOutcome{false, "the files cannot be read"};
  const std::string expectedHeader = headerOf(*expectedBytes);
  const std::string actualHeader = headerOf(*actualBytes);
  const std::vector<std::string_view> expected = splitLines(expectedHeader);
  const std::vector<std::string_view> actual = splitLines(actualHeader);
  for (std::size_t i = 0; i < expected.size() || i < actual.size(); ++i) {
    const std::string_view want = i < expected.size() ? expected[i] : "(end of the header)";
    const std::string_view have = i < actual.size() ? actual[i] : "(end of the header)";
    if (want != have) {
      return VerifyOutcome{false, platform::formatText("header line %zu differs from the source's: \"%s\" where the source gives \"%s\"",
                                                       i + 1, std::string(have).c_str(), std::string(want).c_str())};
    }
  }
  // The body: the same lines, its numbers equal to within their last printed digit.
  const std::vector<std::string_view> expectedBody = splitLines(std::string_view(*expectedBytes).substr(expectedHeader.size()));
  const std::vector<std::string_view> actualBody = splitLines(std::string_view(*actualBytes).substr(actualHeader.size()));
  for (std::size_t i = 0; i < expectedBody.size() || i < actualBody.size(); ++i) {
    const std::string_view want = i < expectedBody.size() ? expectedBody[i] : "(end of the file)";
    const std::string_view have = i < actualBody.size() ? actualBody[i] : "(end of the file)";
    if (!sameWithinPrinting(want, have)) {
      return VerifyOutcome{false, platform::formatText("line %zu differs from the source's: \"%s\" where the source gives \"%s\"",
                                                       expected.size() + i, std::string(have).c_str(), std::string(want).c_str())};
    }
  }
  return VerifyOutcome{true, {}};
}

}  // namespace

VerifyOutcome VerifyMotionFile(const ToolsetSettings& settings, const L1Installation& l1, std::string_view l2Motion,
                               std::optional<std::string_view> source) {
  // The check's own run: nothing it reads reaches the caller's caches, and
  // nothing is asked.
  NoPrompts prompts;
  ConversionContext run(settings, l1, prompts, nullptr);
  const VerifyOutcome outcome = MotionFileCheck(l2Motion, run).run();
  if (!outcome.passed || !source) return outcome;
  return compareWithSource(run, l2Motion, *source);
}

std::vector<std::string> MechaFilesOfMotion(ConversionContext& run, std::string_view source) {
  SceneFile scene;
  std::vector<std::string> files;
  if (scene.read(source, run.l1SearchPath(), run.models()) < 0) return files;
  for (const Motion* object = scene.objects; object != nullptr; object = object->next) {
    if (!object->mecha) continue;
    const std::string& file = object->mecha->fileName();
    bool known = false;
    for (const std::string& earlier : files) known = known || platform::equalsIgnoreCase(earlier, file);
    if (!known) files.push_back(file);
  }
  return files;
}
