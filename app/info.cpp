// `ladder info`: frame files, designs and L2 motion files described without
// converting them.
#include "app/info.h"

#include <cerrno>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string_view>
#include <utility>

#include "app/batchterminal.h"
#include "app/commandline.h"
#include "app/conversioncontext.h"
#include "app/conversionprompts.h"
#include "app/missingfiles.h"
#include "config/numbers.h"
#include "mecha/mechanic.h"
#include "mecha/parts.h"
#include "motion/motion.h"
#include "motionfile/framereader.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/hostpath.h"
#include "platform/sjis.h"
#include "platform/translation.h"
#include "text/tokenreader.h"

namespace {

using nlohmann::json;
using platform::formatText;
using platform::tr;
using platform::trn;

// Describes motions and designs as text or as one JSON report, converting nothing. RunInfo checks
// the arguments, sets up the installations, then takes the files one by one and picks a describe
// function by extension. FRM and FSC files are loaded through the frame and mecha readers, with a
// MissingFiles as the search path's questions to note what was not found. An L2M file has its text
// header parsed and the mecha files it names looked up on disk. Each describe function returns a
// Described, which RunInfo prints as lines or merges into the report.
bool hasExtension(std::string_view path, std::string_view extension) {
  // The strict comparison turns down a path that is nothing but the extension, and keeps the
  // subtraction from wrapping below zero for a shorter one.
  return path.size() > extension.size() &&
         platform::equalsIgnoreCase(path.substr(path.size() - extension.size()), extension);
}

// Text for the terminal and for JSON: UTF-8, absolute program paths in host form.
std::string shown(const std::string& programText) { return TerminalText(programText); }
std::string hostPath(const std::string& programPath) { return platform::shownHostPath(programPath); }

// Where a mecha file was found: the L1 mecha folder, the L2 one (mechas or
// connections), or elsewhere; the JSON's value, which scripts read.
std::string placeOf(const ConversionContext& run, const std::string& file) {
  // The L1 folder is tested first, so a file under both an L1 and an L2 folder is told as "L1".
  if (platform::startsWithIgnoreCase(file, run.l1().L1MechaDir)) return "L1";
  const ToolsetSettings& settings = run.settings();
  // An unset folder is passed over: an empty prefix would match whatever file is asked about and
  // tell it as "L2".
  if ((!settings.MechaDir.empty() && platform::startsWithIgnoreCase(file, settings.MechaDir)) ||
      (!settings.ConnectionDir.empty() && platform::startsWithIgnoreCase(file, settings.ConnectionDir)))
    return "L2";
  return "elsewhere";
}

// The same for the text: "L1" and "L2" are the installations' names.
std::string shownPlace(const std::string& place) { return place == "elsewhere" ? tr("elsewhere") : place; }

// An object's line up to where its mecha was found: its number, its mecha's
// name and its frames.
std::string objectTold(int number, const std::string& mecha, int first, int last) {
  // Number 2, mecha A.FSC and frames 0 to 120 give "object 2: A.FSC, frames 0 to 120"
  // untranslated; foundAs or a "missing" text then adds its ending to this.
  return formatText(tr("object %d: %s, frames %d to %d"), number, mecha.c_str(), first, last);
}

// An object's line with the file its mecha was found as, and where.
std::string foundAs(const std::string& told, const std::string& file, const std::string& place) {
  return formatText("%s: %s (%s)", told.c_str(), file.c_str(), place.c_str());
}

// The missing shapes and units of a reading, a line each.
void tellMissingParts(const MissingFiles& missing, std::vector<std::string>& lines) {
  for (const std::string& name : missing.shapes) {
    lines.push_back("  " + formatText(tr("missing shape %s"), shown(name).c_str()));
  }
  for (const std::string& name : missing.units) {
    lines.push_back("  " + formatText(tr("missing unit %s"), shown(name).c_str()));
  }
}

// The three lists are present even when empty, so a script can read them without testing for the
// keys. Names pass through shown() because JSON strings must be UTF-8.
json missingOf(const MissingFiles& missing) {
  const auto utf8 = [](const std::vector<std::string>& names) {
    json list = json::array();
    for (const std::string& name : names) list.push_back(shown(name));
    return list;
  };
  return {{"mechas", utf8(missing.mechas)}, {"shapes", utf8(missing.shapes)}, {"units", utf8(missing.units)}};
}

// The header of a frame file as its reader takes it: the "Frame:" range after
// the two skipped lines, and the name after "Mechanic:" of each motion block
// (the camera's and the target's first), which the scene keeps only for the
// mechas it found.
struct FrameFileHeader {
  std::int32_t firstFrame = 0;
  std::int32_t lastFrame = 0;
  std::vector<std::string> blockNames;
};

// Reads the file on its own, apart from ReadFrameFile. A file that does not open, or whose first
// token after the two lines is not "Frame:", gives zeros and no names; callers get no other sign
// of it.
FrameFileHeader readFrameFileHeader(const std::string& fileName, platform::FolderListings* listings) {
  FrameFileHeader header;
  TokenReader reader(fileName, listings);
  if (!reader.isOpen()) return header;
  char line[1024];
  reader.readLine(line, sizeof line);
  reader.readLine(line, sizeof line);
  // A mecha name may be longer than the header's tokens.
  char token[kMechaNameLength + 8];
  // Each call overwrites token, so is() tests the token read last, and a name must be copied out
  // before the next call.
  const auto next = [&] { return reader.nextToken(token, sizeof token) > 0; };
  const auto is = [&](std::string_view word) { return std::string_view(token) == word; };
  if (!next() || !is("Frame:")) return header;
  if (next()) header.firstFrame = leadingInteger(token);
  if (next()) header.lastFrame = leadingInteger(token);
  // Tokens are passed over until a "Motion:". From "Motion: 3 Mechanic: A.FSC" the two calls below
  // take "3" and "Mechanic:", and the third takes "A.FSC", which is stored.
  while (next()) {
    if (!is("Motion:")) continue;
    if (!next() || !next()) break;  // the block's number, then "Mechanic:"
    // The order matters: is() looks at the current token before next() replaces it with the name.
    if (is("Mechanic:") && next()) header.blockNames.emplace_back(token);
  }
  return header;
}

// What one file holds, as text lines and as JSON; false when it cannot be read.
struct Described {
  bool read = false;
  std::string problem;  // why it could not be read (UTF-8)
  json data;
  // Must hold at least one line once read is true: RunInfo prints front() beside the file's name
  // and the rest below it.
  std::vector<std::string> lines;
};

// Loads the motion with its mechas, then pairs the scene's objects with the names in the file's
// header by position, so that an object whose mecha was not found can still be named.
Described describeMotion(ConversionContext& run, const std::string& file) {
  Described described;
  // Declared before the search path that points to it, and kept until the end of the function,
  // where its lists are read.
  MissingFiles missing(run.models().mechas, nullptr);
  Path searchPath = run.l1SearchPath();
  // The run is built with null questions, so the collector has to be set before the read;
  // otherwise the missing names would go unrecorded.
  searchPath.useQuestions(&missing);
  FrameFileResult read = ReadFrameFile(file, searchPath, run.conversion(), run.models());
  // Tested ahead of the general failure below, which would otherwise hide this reason behind "no
  // frame file".
  if (!read.scene && read.parameterRefused) {
    described.problem = platform::formatText(
        platform::tr("a key of its parameter lists has more than %d entries, more than any mecha has"),
        MechanicParameter::kMaxEntries);
    return described;
  }
  if (!read.scene) {
    described.problem = read.memoryRefused ? tr("its mechas need more memory than a conversion may take")
                                           : tr("it is no frame file a conversion can use");
    return described;
  }
  const Scene& scene = *read.scene;
  const FrameFileHeader header = readFrameFileHeader(file, &run.listings());
  described.read = true;
  const CameraMotion& camera = scene.camera();
  json& data = described.data;
  data["kind"] = "L1 motion";
  // The range has two sources: its first frame comes from the header read here, its last from the
  // reader's result.
  data["frames"] = {{"first", header.firstFrame}, {"last", read.lastFrame}};
  data["camera"] = {{"first", camera.firstFrame},
                    {"last", camera.lastFrame},
                    {"moving", camera.data != nullptr},
                    {"target_moving", scene.target().data != nullptr}};
  const int count = scene.objectCount();
  described.lines.push_back(formatText(
      trn("L1 motion, frames %d to %d, %d object", "L1 motion, frames %d to %d, %d objects", static_cast<unsigned>(count)),
      header.firstFrame, read.lastFrame, count));
  // The camera's data picks the pair of texts and the target's data the text within it: a camera
  // with data and a target without gives "moving; its target still".
  const char* cameraLine = camera.data ? scene.target().data ? tr("camera: frames %d to %d, moving; its target moving")
                                                             : tr("camera: frames %d to %d, moving; its target still")
                           : scene.target().data ? tr("camera: frames %d to %d, still; its target moving")
                                                 : tr("camera: frames %d to %d, still; its target still");
  described.lines.push_back("  " + formatText(cameraLine, camera.firstFrame, camera.lastFrame));
  json objects = json::array();
  int number = 0;
  for (const Motion* object = scene.objects(); object != nullptr; object = object->next) {
    // Blocks 0 and 1 are the camera's and the target's, so the first object takes block 2. The
    // increment comes after the use, so the same object is then told as number 1. A block past the
    // names read gives an empty name.
    const std::size_t block = 2 + static_cast<std::size_t>(number++);
    const std::string named = block < header.blockNames.size() ? header.blockNames[block] : std::string();
    json entry = {{"mecha", shown(named)}, {"first", object->firstFrame}, {"last", object->lastFrame}};
    const std::string told = objectTold(number, shown(named), object->firstFrame, object->lastFrame);
    std::string line;
    if (object->mecha) {
      const std::string& found = object->mecha->fileName();
      entry["found"] = hostPath(found);
      entry["where"] = placeOf(run, found);
      line = foundAs(told, hostPath(found), shownPlace(placeOf(run, found)));
    } else {
      // An object without a mecha is "missing" if the collector noted its name during the read,
      // and "none" if it did not. The names are compared exactly as the file has them, before
      // shown() converts them.
      const bool missed = std::find(missing.mechas.begin(), missing.mechas.end(), named) != missing.mechas.end();
      entry["found"] = nullptr;
      entry["where"] = missed ? "missing" : "none";
      line = formatText(missed ? tr("%s: missing") : tr("%s: no mecha"), told.c_str());
    }
    objects.push_back(std::move(entry));
    described.lines.push_back("  " + line);
  }
  data["objects"] = std::move(objects);
  data["missing"] = missingOf(missing);
  tellMissingParts(missing, described.lines);
  return described;
}

// Loads the design as a mecha and lists its parts one level deep: a unit is told by its file, and
// its own parts are not walked. Shapes and units not found come from the collector instead.
Described describeDesign(ConversionContext& run, const std::string& file) {
  Described described;
  MissingFiles missing(run.models().mechas, nullptr);
  Path searchPath = run.l1SearchPath();
  searchPath.useQuestions(&missing);
  const Ref<Mechanic> mecha = loadMecha(file, searchPath, run.models());
  if (!mecha) {
    // The budget belongs to this file's own run, so a refusal recorded there cannot stem from an
    // earlier file.
    described.problem = run.models().memory.refused() ? tr("it needs more memory than a conversion may take")
                                                      : tr("it cannot be read as a design");
    return described;
  }
  described.read = true;
  json parts = json::array();
  std::vector<std::string> lines;
  for (const Parts* part = mecha->parts().first(); part != nullptr; part = part->next) {
    const Object* shape = part->shape();
    // A part without a shape is neither listed nor counted in the heading below.
    if (shape == nullptr) continue;
    if (shape->isMechanic()) {
      // The cast relies on the isMechanic() test just above; another kind of object has a name and
      // a source file instead.
      const std::string& unit = static_cast<const Mechanic*>(shape)->fileName();
      parts.push_back({{"unit", hostPath(unit)}, {"where", placeOf(run, unit)}});
      // TRANSLATORS: %s is the design's file, then where it was found: L1, L2 or elsewhere.
      lines.push_back("  " +
                      formatText(tr("unit %s (%s)"), hostPath(unit).c_str(), shownPlace(placeOf(run, unit)).c_str()));
    } else {
      parts.push_back({{"shape", shown(shape->name())}, {"file", hostPath(shape->sourceFile())}});
      // TRANSLATORS: the shape's name, then its file.
      lines.push_back("  " +
                      formatText(tr("shape %s: %s"), shown(shape->name()).c_str(), hostPath(shape->sourceFile()).c_str()));
    }
  }
  described.data = {{"kind", "L1 design"}, {"parts", std::move(parts)}, {"missing", missingOf(missing)}};
  // Added before the part lines because the heading must be front(). The count is taken from those
  // lines, so missing shapes and units, appended last, are not in it.
  described.lines.push_back(formatText(trn("L1 design, %zu part", "L1 design, %zu parts", lines.size()), lines.size()));
  described.lines.insert(described.lines.end(), lines.begin(), lines.end());
  tellMissingParts(missing, described.lines);
  return described;
}

// The header of an L2 motion file, read up to its end ":)*/" and no further;
// a header longer than this is no header the writer writes.
constexpr std::size_t kMaxL2HeaderBytes = 64u << 20;

// Gives the header's text with its last line end but without the closing marker, or nothing when
// the file does not open, ends before the marker or passes the size limit.
std::optional<std::string> readL2Header(const std::string& file, platform::FolderListings* listings) {
  platform::BinaryFile in(file, listings);
  if (!in.isOpen()) return std::nullopt;
  std::string bytes;
  char block[65536];
  for (std::size_t count; (count = in.read(block, sizeof block)) > 0;) {
    // The six-byte marker may straddle two blocks, so the search restarts six bytes back: with
    // 65536 bytes held it starts at 65530. Searching from the beginning each time would also work
    // but grow slower with each block.
    const std::size_t from = bytes.size() < 6 ? 0 : bytes.size() - 6;
    bytes.append(block, count);
    if (const std::size_t end = bytes.find("\r\n:)*/", from); end != std::string::npos) {
      // Keeps the "\r\n" that begins the marker, so the last header line is ended like the others.
      bytes.resize(end + 2);
      return bytes;
    }
    // Tested after the search, so a marker in the block that crosses the limit still counts.
    if (bytes.size() > kMaxL2HeaderBytes) break;
  }
  return std::nullopt;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Works from the header's text alone and loads no mecha; whether a named mecha is there is a
// question of its file existing.
Described describeL2Motion(ConversionContext& run, const std::string& file) {
  Described described;
  const std::optional<std::string> header = readL2Header(file, &run.listings());
  if (!header || !startsWith(*header, "/*\t\t\t\t\t\t\tZoetrix")) {
    described.problem = tr("it does not begin with an L2 motion header that ends");
    return described;
  }
  // The lines are views into header, which therefore has to stay unchanged while they are in use.
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < header->size();) {
    std::size_t end = header->find("\r\n", start);
    if (end == std::string::npos) end = header->size();
    lines.push_back(std::string_view(*header).substr(start, end - start));
    start = end + 2;
  }
  // The size is tested first, since lines[2] must exist before it is looked at.
  if (lines.size() < 3 || !startsWith(lines[2], "Frame: ")) {
    described.problem = tr("its header has no frame range");
    return described;
  }
  described.read = true;
  // "Frame: " is seven characters, so "Frame: 0 120" leaves "0 120", giving first 0 and last 120.
  // With no blank, the single number serves as both.
  const std::string frames(lines[2].substr(7));
  const std::size_t blank = frames.find(' ');
  const std::int32_t first = leadingInteger(frames);
  const std::int32_t last = blank == std::string::npos ? first : leadingInteger(frames.substr(blank + 1));
  const ToolsetSettings& settings = run.settings();
  json objects = json::array();
  std::vector<std::string> objectLines;
  int blocks = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!startsWith(lines[i], "\tMechanic: ")) continue;
    // The camera's block and the target's come first.
    if (++blocks <= 2) continue;
    // The prefix is eleven characters with its tab, and the rest of the line is the name, blanks
    // included.
    const std::string name(lines[i].substr(11));
    json entry = {{"mecha", shown(name)}};
    std::string told = formatText(tr("object %d: %s"), blocks - 2, shown(name).c_str());
    // The range counts when it stands on the very next line; without it the object has no "first"
    // or "last" in the JSON and no frames in the text.
    if (i + 1 < lines.size() && startsWith(lines[i + 1], "\tFrame: ")) {
      const std::string range(lines[i + 1].substr(8));
      const std::size_t space = range.find(' ');
      entry["first"] = leadingInteger(range);
      entry["last"] = space == std::string::npos ? 0 : leadingInteger(range.substr(space + 1));
      told = objectTold(blocks - 2, shown(name), entry["first"].get<int>(), entry["last"].get<int>());
    }
    std::string line;
    // "NONE" stands for an object without a mecha and is not looked up as a file.
    if (name == "NONE") {
      entry["found"] = nullptr;
      entry["where"] = "none";
      line = formatText(tr("%s: no mecha"), told.c_str());
    } else {
      // Written relative to the L2 mecha folder, or to the connection folder.
      const std::string& folder = hasExtension(name, ".L2C") ? settings.ConnectionDir : settings.MechaDir;
      // A name with a colon or a leading backslash is taken as a full path. Others are joined to
      // the folder with nothing between, so the folder setting has to end with its separator.
      const std::string path = name.find(':') != std::string::npos || startsWith(name, "\\") ? name : folder + name;
      // A folder of that name does not count as the mecha's file.
      const bool found = platform::fileExists(path, &run.listings()) && !platform::isDirectory(path, &run.listings());
      entry["found"] = found ? json(hostPath(path)) : json(nullptr);
      entry["where"] = found ? "L2" : "missing";
      line = found ? foundAs(told, hostPath(path), "L2") : formatText(tr("%s: missing in L2"), told.c_str());
    }
    objects.push_back(std::move(entry));
    objectLines.push_back("  " + line);
  }
  described.data = {{"kind", "L2 motion"}, {"frames", {{"first", first}, {"last", last}}}, {"objects", objects}};
  described.lines.push_back(formatText(
      trn("L2 motion, frames %d to %d, %zu object", "L2 motion, frames %d to %d, %zu objects", objectLines.size()), first,
      last, objectLines.size()));
  described.lines.insert(described.lines.end(), objectLines.begin(), objectLines.end());
  return described;
}

}  // namespace

// Gives kExitUsage for a bad argument or installation, before a file has been described; 1 when at
// least one file could not be read, the others being described all the same; else 0.
int RunInfo(const InfoOptions& options, std::ostream& out, std::ostream& err) {
  if (options.files.empty()) {
    err << "ladder: " << tr("info needs FILE...\nRun with --help for more information.") << "\n";
    return kExitUsage;
  }
  // Stays false when the arguments are L2 motions alone, whose description looks nothing up in the
  // L1 folders.
  bool needL1 = false;
  std::vector<std::string> files;
  for (const std::string& argument : options.files) {
    const std::string file = ProgramPathOfArgument(argument);
    if (!hasExtension(file, ".FRM") && !hasExtension(file, ".FSC") && !hasExtension(file, ".L2M")) {
      err << "ladder: " << formatText(tr("%s is neither a motion (*.FRM, *.L2M) nor a design (*.FSC)"), argument.c_str())
          << "\n";
      return kExitUsage;
    }
    needL1 = needL1 || !hasExtension(file, ".L2M");
    files.push_back(file);
  }
  Installations installations;
  if (std::optional<std::string> problem = SetUpInstallations(options.l2Dir, options.l1Dir, needL1, installations)) {
    err << "ladder: " << *problem << "\n";
    return kExitUsage;
  }

  int unreadable = 0;
  json report = json::array();
  for (const std::string& file : files) {
    // Each file read afresh: a mecha another file read is told of again.
    // The file is read, not converted: nothing is asked.
    UnaskedPrompts prompts;
    // Declared after prompts, which it points to and which must outlive it.
    ConversionContext run(installations.settings, installations.l1, prompts, nullptr);
    Described described;
    // What keeps the file from being opened (missing, a folder, a device, too
    // large, not readable), in the system's words.
    if (platform::BinaryFile probe(file, &run.listings()); !probe.isOpen()) {
      // errno is read straight after the failed open, before another call can change it.
      described.problem = platform::systemErrorText(errno);
    } else if (hasExtension(file, ".FRM")) {
      described = describeMotion(run, file);
    } else if (hasExtension(file, ".FSC")) {
      described = describeDesign(run, file);
    } else {
      described = describeL2Motion(run, file);
    }
    if (!described.read) {
      ++unreadable;
      // TRANSLATORS: the file, then why it cannot be read.
      err << "ladder: " << formatText(tr("%s: cannot be read: %s"), ShownPath(file).c_str(), described.problem.c_str())
          << "\n";
      // The failure goes to err in both modes and also into the report, so a script finds an entry
      // for each file it passed.
      report.push_back({{"file", hostPath(file)}, {"read", false}, {"problem", described.problem}});
      continue;
    }
    json entry = {{"file", hostPath(file)}, {"read", true}};
    // Adds the description's keys beside "file" and "read", which it must not use itself or it
    // would replace them.
    entry.update(described.data);
    report.push_back(std::move(entry));
    if (options.json) continue;
    out << ShownPath(file) << ": " << EscapeControls(described.lines.front()) << "\n";
    for (std::size_t i = 1; i < described.lines.size(); ++i) out << EscapeControls(described.lines[i]) << "\n";
  }
  if (options.json) {
    // Written once after the loop, so the output is a single document. The replace handler puts
    // U+FFFD for bytes that are not valid UTF-8, where the default one would throw.
    out << json{{"format", 1}, {"files", std::move(report)}}.dump(2, ' ', false, json::error_handler_t::replace)
        << "\n";
  }
  return unreadable == 0 ? 0 : 1;
}
