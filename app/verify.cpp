// The check of L2 motion files, and the command line's reading of frame files.
#include "app/verify.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "app/conversioncontext.h"
#include "app/mechaconversion.h"
#include "config/paths.h"
#include "config/settings.h"
#include "mecha/mechanic.h"
#include "mecha/modelstore.h"
#include "motion/motion.h"
#include "motionfile/bodyformats.h"
#include "motionfile/framereader.h"
#include "motionfile/motionwriter.h"
#include "motionfile/printedformat.h"
#include "motionfile/scene.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/sjis.h"
#include "platform/textwriter.h"
#include "platform/translation.h"
#include "platform/ui.h"
#include "text/path.h"

namespace {

namespace fmt = bodyformat;
using printedformat::Field;

// What the frame-file reader returns, with plain pointers into it.
struct SceneFile {
  // The header's last frame, or -1 when the file cannot be used.
  std::int32_t read(std::string_view fileName, const Path& searchPath, ModelStore& store,
                    unsigned long long maxFileSize = platform::kMaxReadFileSize) {
    FrameFileResult result = ReadFrameFile(fileName, searchPath, searchPath.settings(), store, maxFileSize);
    scene = std::move(result.scene);
    parameterRefused = result.parameterRefused;
    if (scene) {
      objects = scene->objects();
      camera = &scene->camera();
    }
    return result.lastFrame;
  }

  std::optional<Scene> scene;
  Motion* objects = nullptr;
  CameraMotion* camera = nullptr;
  bool parameterRefused = false;
};

// A name or a line of a file as a message shows it: a long one by its first
// and last bytes, never cutting a two-byte character.
constexpr std::size_t kShownEnds = 40;

std::string shortened(std::string_view text) {
  if (text.size() <= 2 * kShownEnds + 3) return std::string(text);
  std::size_t head = 0;
  while (head < kShownEnds) head += platform::isLeadByte(text[head]) && head + 1 < text.size() ? 2 : 1;
  std::size_t tail = head;
  while (tail < text.size() - kShownEnds) tail += platform::isLeadByte(text[tail]) && tail + 1 < text.size() ? 2 : 1;
  return std::string(text.substr(0, head)) + "..." + std::string(text.substr(tail));
}

// The texts of a check's reasons are Shift-JIS, as the names and lines of
// the files they quote are.
using platform::trSjis;

// Why a file could not be opened for reading, by the error the opening gave.
std::string openFailure(int error) {
  switch (error) {
    case EISDIR:
      return trSjis("it is a folder");
    case EINVAL:
      return trSjis("it is not a regular file (a device, a pipe or a file of the system's)");
    case EFBIG:
      return trSjis("it is too large");
    default:
      // TRANSLATORS: %s is the system's text for the error.
      return platform::formatText(trSjis("it cannot be read: %s"),
                                  platform::errorText(error == 0 ? EIO : error).c_str());
  }
}

// An L2 motion file read as a stream: a window of the bytes ahead, whatever
// the file's size. Everything the check matches (a row, a line of the header,
// a name) fits in the window: the writer writes nothing longer.
class FileCursor {
 public:
  static constexpr std::size_t kWindow = 1 << 20;

  // Nothing when opened, else why not.
  std::optional<std::string> open(std::string_view fileName, platform::FolderListings* listings) {
    errno = 0;
    // The body may be far larger than a file the readers open: it is read in
    // windows, with the writer's own bounds.
    if (!file_.open(fileName, listings, ULLONG_MAX)) return openFailure(errno);
    buffer_ = std::make_unique_for_overwrite<char[]>(2 * kWindow);
    return std::nullopt;
  }

  // The bytes from here, kWindow of them or up to the end.
  std::string_view window() {
    if (end_ - position_ < kWindow && !ended_) {
      std::copy(buffer_.get() + position_, buffer_.get() + end_, buffer_.get());
      end_ -= position_;
      position_ = 0;
      while (end_ < 2 * kWindow && !ended_) {
        const std::size_t count = file_.read(buffer_.get() + end_, 2 * kWindow - end_);
        if (count == 0) ended_ = true;
        end_ += count;
      }
    }
    return std::string_view(buffer_.get() + position_, end_ - position_);
  }

  void advance(std::size_t bytes) {
    for (std::size_t i = position_; i < position_ + bytes; ++i) lines_ += buffer_[i] == '\n' ? 1 : 0;
    position_ += bytes;
    consumed_ += bytes;
  }

  bool atEnd() { return window().empty(); }
  // The line the next byte stands on, from 1.
  long long line() const { return lines_ + 1; }
  unsigned long long consumed() const { return consumed_; }

  // The line from here without its CR LF, within limit bytes; nothing when
  // no CR LF ends it there. The view lasts until the cursor moves.
  std::optional<std::string_view> peekLine(std::size_t limit = kWindow - 2) {
    const std::string_view ahead = window();
    const std::size_t end = ahead.substr(0, limit + 2).find("\r\n");
    if (end == std::string_view::npos) return std::nullopt;
    return ahead.substr(0, end);
  }

 private:
  platform::BinaryFile file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t position_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  long long lines_ = 0;
  unsigned long long consumed_ = 0;
};

// The first line of a format, without its line feed.
std::string_view firstLine(std::string_view format) { return format.substr(0, format.find('\n')); }

// The cursor's place for a message: the line it stands on (the next one
// when it stands at a line break) and the start of its text.
struct Place {
  long long line = 0;
  std::string text;
  // The file ends here, or is cut: the writer ends every file with a line break.
  bool ends = false;
};

Place placeOf(FileCursor& file) {
  std::string_view ahead = file.window();
  Place place{file.line(), {}, false};
  if (ahead.substr(0, 2) == "\r\n") {
    ahead.remove_prefix(2);
    ++place.line;
  }
  const std::size_t end = ahead.find("\r\n");
  place.ends = ahead.size() < FileCursor::kWindow && (end == std::string_view::npos || !ahead.ends_with("\r\n"));
  place.text = shortened(ahead.substr(0, std::min(end, ahead.size())));
  return place;
}

std::string shownAt(FileCursor& file) { return placeOf(file).text; }

// What the header and the reader say about one object, and what its
// parameter table shows of its mecha's layout.
struct ObjectCheck {
  std::string mechaName;  // as the header names it
  const Motion* motion = nullptr;
  // A mecha with units: included, with a parameter table. Whether a mecha has
  // units depends on the designs of L1, which L2 need not hold: the body says.
  bool units = false;
  long long entries = -1;  // of a row of its parameter table; -1 before the first
  // Positions come before rotations in the layout: where each was seen.
  long long lastPosition = -1;
  long long firstRotation = LLONG_MAX;
};

constexpr unsigned long long kMaxHeaderBytes = platform::kMaxReadFileSize;

class MotionFileCheck {
 public:
  // run is the check's own: it asks nothing, and its caches see nothing the
  // conversions read.
  MotionFileCheck(std::string_view fileName, const ConversionContext& run) : fileName_(fileName), run_(run) {}

  VerifyOutcome run() {
    if (std::optional<std::string> problem = file_.open(fileName_, &run_.listings())) return fail(*problem);
    if (std::optional<std::string> problem = checkHeader()) return fail(*problem);
    if (std::optional<std::string> problem = readScene()) return fail(*problem);
    if (std::optional<std::string> problem = checkBody()) return fail(*problem);
    return VerifyOutcome{true, {}};
  }

 private:
  static VerifyOutcome fail(std::string reason) { return VerifyOutcome{false, std::move(reason)}; }

  // Takes format at the cursor into taken_; false, and nothing taken, when
  // the file does not go on so, or its %d fields do not begin with integers,
  // or its first %s is not name (when given; compared as file names are).
  bool take(std::string_view format, std::initializer_list<long long> integers = {},
            std::optional<std::string_view> name = std::nullopt) {
    const std::optional<std::size_t> matched = printedformat::matchPrefix(format, file_.window(), fields_);
    if (!matched) return false;
    auto wanted = integers.begin();
    bool named = !name;
    for (const Field& field : fields_) {
      if (field.conversion == 'd' && wanted != integers.end() && field.integer != *wanted++) return false;
      if (field.conversion == 's' && !named) {
        if (!platform::equalsIgnoreCase(field.text, *name)) return false;
        named = true;
      }
    }
    taken_ = fields_;
    file_.advance(*matched);
    return true;
  }

  // Takes bytes as they stand in the file.
  bool takeBytes(std::string_view bytes) {
    if (file_.window().substr(0, bytes.size()) != bytes) return false;
    file_.advance(bytes.size());
    return true;
  }

  // The integer of field i of what was taken last.
  long long integer(std::size_t i) const { return i < taken_.size() ? taken_[i].integer : LLONG_MIN; }
  std::string text(std::size_t i) const { return i < taken_.size() ? std::string(taken_[i].text) : std::string(); }

  // The reason when the file does not go on with what the writer writes:
  // what, a part of the file named as the reasons name it.
  std::string unexpected(std::string_view what) {
    const Place place = placeOf(file_);
    if (place.ends) {
      // TRANSLATORS: %s names the part of the file that should follow, such as "the camera's table".
      return platform::formatText(
          trSjis("the file does not end with \"#endframe\": it ends in line %lld, where %s follows"), place.line,
          std::string(what).c_str());
    }
    // TRANSLATORS: the first %s names the part of the file expected there, the second quotes the line.
    return platform::formatText(trSjis("line %lld is not what the writer writes there (%s): \"%s\""), place.line,
                                std::string(what).c_str(), place.text.c_str());
  }

  // A part of the part what names, as format ("%s's next row" and the like) names it.
  static std::string partOf(const char* format, std::string_view what) {
    return platform::formatText(format, std::string(what).c_str());
  }

  // The header line by line, up to its end: its first lines, and the mecha
  // names of its object blocks.
  std::optional<std::string> checkHeader() {
    if (!take(platform::sjis(fmt::kHeaderStart), {1})) {
      return std::string(trSjis("the file does not begin with an L2 motion header"));
    }
    count_ = integer(1);
    const std::string_view mechanic = firstLine(fmt::kObjectMechanic).substr(0, 11);  // "\tMechanic: "
    for (;;) {
      if (file_.consumed() > kMaxHeaderBytes) {
        return platform::formatText(trSjis("the header is larger than %llu MiB, more than the reader reads"),
                                    kMaxHeaderBytes >> 20);
      }
      if (take(fmt::kHeaderEnd)) break;
      if (file_.atEnd()) return std::string(trSjis("the header does not end"));
      const std::optional<std::string_view> line = file_.peekLine();
      if (!line) {
        return platform::formatText(trSjis("line %lld is longer than any the writer writes: \"%s\""), file_.line(),
                                    shownAt(file_).c_str());
      }
      if (line->substr(0, mechanic.size()) == mechanic) {
        const std::string_view name = line->substr(mechanic.size());
        if (name.size() > Object::kFileNameCapacity) {
          return platform::formatText(trSjis("line %lld names a mecha of %zu bytes, more than a name may have: \"%s\""),
                                      file_.line(), name.size(), shortened(name).c_str());
        }
        names_.emplace_back(name);
        keys_.emplace_back();
        list_ = List::kNone;
      } else if (*line == "\tParameter:") {
        list_ = List::kParameters;
      } else if (*line == "\tBezier:") {
        list_ = List::kPoints;
      } else if (list_ != List::kNone && line->substr(0, 2) == "\t\t") {
        std::vector<Field> fields;
        if (list_ == List::kPoints && printedformat::matchPrefix(firstLine(fmt::kPathPoint), *line, fields) != line->size()) {
          return platform::formatText(trSjis("line %lld is no point of a path as the writer writes one: \"%s\""),
                                      file_.line(), shownAt(file_).c_str());
        }
        if (list_ == List::kParameters) {
          if (std::optional<std::string> problem = checkParameterKey(*line)) return problem;
        }
      } else {
        list_ = List::kNone;
      }
      file_.advance(line->size() + 2);
    }
    if (names_.size() < 2 || names_[0] != "CAMERA" || names_[1] != "TARGET")
      return std::string(trSjis("the header has no camera and target blocks"));
    return std::nullopt;
  }

  // A key of a header's "Parameter:" list: its frame, its counts of
  // positions and rotations, and as many entries as they count.
  std::optional<std::string> checkParameterKey(std::string_view line) {
    std::vector<Field> fields;
    // format: the reason with the line's number and its text.
    const auto fail = [this](const char* format) {
      return platform::formatText(format, file_.line(), shownAt(file_).c_str());
    };
    const char* unwritten = trSjis("line %lld: a parameter key that the writer does not write: \"%s\"");
    std::optional<std::size_t> at = printedformat::matchPrefix("\t\t%3d ( %d %d", line, fields);
    if (!at || keys_.empty() || names_.size() < 3) return fail(unwritten);
    const long long positions = fields[1].integer;
    const long long rotations = fields[2].integer;
    if (positions < 0 || rotations < 0) return fail(trSjis("line %lld: a parameter key with a negative count: \"%s\""));
    long long entries = 0;
    for (;; ++entries) {
      const std::optional<std::size_t> entry =
          printedformat::matchPrefix(" ( %4.0lf %4.0lf %4.0lf )", line.substr(*at), fields);
      if (!entry) break;
      *at += *entry;
    }
    if (line.substr(*at) != " )") return fail(unwritten);
    if (entries != positions + rotations) {
      return fail(trSjis("line %lld: a parameter key whose counts are not its entries': \"%s\""));
    }
    HeaderKeys& keys = keys_.back();
    if (keys.entries >= 0 && (keys.entries != entries || keys.positions != positions))
      return fail(trSjis("line %lld: a parameter key with other counts than the object's first: \"%s\""));
    keys.entries = entries;
    keys.positions = positions;
    return std::nullopt;
  }

  // The header read as the L2 editor reads it, with the mechas it names.
  std::optional<std::string> readScene() {
    // The L2 file names the same files as its source but resolves them along
    // other folders: it is read into caches of its own. The reader reads the
    // header alone, which was found to end within the bound of any frame file.
    models_.shapes.useListings(&run_.listings());
    if (scene_.read(fileName_, run_.searchPath(), models_, ULLONG_MAX) < 0) {
      if (scene_.parameterRefused) {
        return platform::formatText(
            platform::trSjis("a parameter key of the header has more than %d entries, more than any mecha has"),
            MechanicParameter::kMaxEntries);
      }
      return std::string(trSjis("the header does not parse"));
    }
    for (std::size_t i = 2; i < names_.size(); ++i) objects_.push_back(ObjectCheck{names_[i]});
    std::size_t read = 0;
    for (const Motion* object = scene_.objects; object != nullptr; object = object->next, ++read) {
      if (read < objects_.size()) objects_[read].motion = object;
    }
    if (read != objects_.size()) {
      return platform::formatText(trSjis("the header names %zu objects, %zu of them read back"), objects_.size(), read);
    }
    for (std::size_t k = 0; k < objects_.size(); ++k) {
      ObjectCheck& object = objects_[k];
      if (object.motion->lastFrame > count_)
        return platform::formatText(trSjis("object %zu runs past the header's last frame %lld"), k + 1, count_);
      if (object.mechaName != "NONE" && !l2MechaExists(object.mechaName)) {
        return platform::formatText(trSjis("cannot find the file '%s'"),
                                    shortened(object.mechaName).c_str());
      }
    }
    return std::nullopt;
  }

  // The header's keys of a moving mecha with units carry its layout, as its
  // table's rows do: as many entries, positions first.
  std::optional<std::string> checkParameterKeys(const ObjectCheck& object, std::size_t k) const {
    const HeaderKeys& keys = keys_[k + 1];
    if (!object.motion->data || keys.entries < 0) return std::nullopt;
    if (!object.units || keys.entries != object.entries || keys.positions <= object.lastPosition ||
        keys.positions > object.firstRotation) {
      return platform::formatText(trSjis("object %zu's parameter keys have %lld entries, %lld of them positions, where "
                                         "its table's rows have %lld"),
                                  k, keys.entries, keys.positions, object.units ? object.entries : 0LL);
    }
    return std::nullopt;
  }

  bool l2MechaExists(const std::string& name) const {
    platform::FolderListings* listings = &run_.listings();
    if (IsAbsolutePath(name)) return platform::fileExists(name, listings);
    const ConversionSettings& settings = run_.conversion();
    return platform::fileExists(settings.MechaDir + name, listings) ||
           platform::fileExists(settings.ConnectionDir + name, listings);
  }

  // The writer's bounds: no table spans more frames, no body holds more numbers.
  std::optional<std::string> countFrames(long long frames, long long numbersPerFrame, std::string_view table) {
    if (frames > kMaxWrittenFrames) {
      // TRANSLATORS: %s names a table, such as "object 1's motion table".
      return platform::formatText(trSjis("%s spans %lld frames, more than the writer writes (%lld): too large"),
                                  std::string(table).c_str(), frames, kMaxWrittenFrames);
    }
    values_ += numbersPerFrame * std::max(frames, 0LL);
    if (values_ > kMaxWrittenValues) {
      return platform::formatText(trSjis("the body holds more than the %lld numbers the writer writes: too large"),
                                  kMaxWrittenValues);
    }
    return std::nullopt;
  }

  // The rows of a table whose opening was taken, and its end: a row for each
  // of its frames, or with upTo, for at most that many. rowFormat is the
  // format of its rows, or null for the parameter table of parameters.
  std::optional<std::string> checkRows(std::string_view name, long long frames, long long width,
                                       const char* rowFormat, ObjectCheck* parameters, bool upTo = false) {
    const long long rows = upTo ? std::min(frames, kMaxWrittenFrames) : frames;
    for (long long f = 0; f < rows; ++f) {
      const bool row = rowFormat != nullptr ? take(rowFormat) : takeParameterRow(*parameters, true);
      if (!row) {
        const Place place = placeOf(file_);
        // TRANSLATORS: %s names a table, such as "object 1's motion table".
        if (place.ends) return unexpected(partOf(trSjis("%s's next row"), name));
        return platform::formatText(
            trSjis("line %lld: %s holds something other than numbers in the writer's form: \"%s\""), place.line,
            std::string(name).c_str(), place.text.c_str());
      }
      if (upTo) {
        if (std::optional<std::string> problem = countFrames(1, width, name)) return problem;
      }
      if (f + 1 < rows && take(fmt::kRowSeparator)) continue;
      if (take(fmt::kTableEnd)) {
        if (f + 1 == frames || upTo) return std::nullopt;
        const long long numbers = parameters != nullptr ? 3 * parameters->entries : width;
        return platform::formatText(trSjis("%s holds %lld numbers for %lld frames"), std::string(name).c_str(),
                                    (f + 1) * numbers, frames);
      }
      return unexpected(partOf(trSjis("%s's next row or its end"), name));
    }
    if (take(fmt::kTableEnd)) return std::nullopt;
    if (upTo && rows == kMaxWrittenFrames) return countFrames(kMaxWrittenFrames + 1, 0, name);
    return platform::formatText(trSjis("%s holds more rows than its %lld frames: line %lld"), std::string(name).c_str(),
                                frames, file_.line());
  }

  // A row of a parameter table: kParameterRowStart (for a table's rows) and
  // the entries of the mecha's layout, as many in every row, each a position,
  // a rotation or absent, positions before rotations.
  bool takeParameterRow(ObjectCheck& object, bool ofTable) {
    if (ofTable && !takeBytes(fmt::kParameterRowStart)) return false;
    long long i = 0;
    for (;; ++i) {
      if (object.entries >= 0 && i >= object.entries) return false;
      if (take(fmt::kPositionEntry)) {
        object.lastPosition = std::max(object.lastPosition, i);
      } else if (take(fmt::kRotationEntry)) {
        object.firstRotation = std::min(object.firstRotation, i);
      } else if (!take(fmt::kAbsentEntry)) {
        return false;
      }
      if (object.lastPosition >= object.firstRotation) return false;
      // A separator before another entry; one before a line break ends the row.
      const std::string_view ahead = file_.window();
      if (ahead.size() < 2 || ahead[0] != fmt::kRowSeparator[0] || ahead[1] == '\r') break;
      file_.advance(1);
    }
    if (object.entries < 0) object.entries = i + 1;
    return object.entries == i + 1;
  }

  std::optional<std::string> checkTables() {
    // One include per mecha file with units, in the order of the objects
    // that first name them: each the mecha of an object of the header, and
    // all of its objects have units.
    std::size_t next = 0;  // the object the next include may first name
    while (take(fmt::kInclude)) {
      const std::string name = text(0);
      std::size_t k = 0;
      while (k < objects_.size() && !platform::equalsIgnoreCase(objects_[k].mechaName, name)) ++k;
      if (k == objects_.size() || name == "NONE") {
        return platform::formatText(trSjis("line %lld includes \"%s\", which is no mecha of the header's objects"),
                                    file_.line() - 1, shortened(name).c_str());
      }
      if (objects_[k].units || k < next) {
        return platform::formatText(trSjis("line %lld includes \"%s\" again or out of the objects' order"),
                                    file_.line() - 1, shortened(name).c_str());
      }
      next = k + 1;
      for (ObjectCheck& object : objects_) {
        if (platform::equalsIgnoreCase(object.mechaName, name)) object.units = true;
      }
    }

    const CameraMotion& camera = *scene_.camera;
    if (camera.data || camera.target->data) {
      // The camera's frames are not the header's: the header runs from frame 1
      // to the last frame of the camera or any object, the table over the
      // camera's own frames, from frame 0 or later.
      const std::string name = trSjis("the camera's table");
      if (!take(fmt::kCameraTable, {0})) return unexpected(name);
      if (std::optional<std::string> problem = checkRows(name, count_ + 1, 9, fmt::kCameraRow, nullptr, true))
        return problem;
    }
    for (std::size_t k = 0; k < objects_.size(); ++k) {
      ObjectCheck& object = objects_[k];
      const Motion& motion = *object.motion;
      const long long frames = static_cast<long long>(motion.lastFrame) - motion.firstFrame + 1;
      if (motion.data) {
        const std::string name = platform::formatText(trSjis("object %zu's motion table"), k + 1);
        if (std::optional<std::string> problem = countFrames(frames, 9, name)) return problem;
        if (!take(fmt::kMotionTable, {static_cast<long long>(k + 1)}, motion.objectName())) return unexpected(name);
        if (std::optional<std::string> problem = checkRows(name, frames, 9, fmt::kMotionRow, nullptr)) return problem;
      }
      if (!object.units) continue;
      const std::string name = platform::formatText(trSjis("object %zu's parameter table"), k + 1);
      if (std::optional<std::string> problem = countFrames(motion.data ? frames : 1, 3, name)) return problem;
      if (!take(fmt::kParameterTable, {static_cast<long long>(k + 1)})) return unexpected(name);
      if (motion.data) {
        if (std::optional<std::string> problem = checkRows(name, frames, 3, nullptr, &object)) return problem;
      } else if (!takeParameterRow(object, false) || !take(fmt::kTableEnd)) {
        return unexpected(partOf(trSjis("%s's one row"), name));
      }
      // A row's numbers counted, three for each of its entries.
      values_ += 3 * (object.entries - 1) * (motion.data ? std::max(frames, 0LL) : 1);
      if (values_ > kMaxWrittenValues) return countFrames(0, 0, name);
      if (std::optional<std::string> problem = checkParameterKeys(object, k + 1)) return problem;
    }
    return std::nullopt;
  }

  std::optional<std::string> checkCameraBlock() {
    const CameraMotion& camera = *scene_.camera;
    const bool tables = camera.data || camera.target->data;
    const bool indexed = take(fmt::kMotionIndex, {1});
    const bool fromTable = take(fmt::kMoveFromTable, {0, 0, 0});
    if (!fromTable && !take(fmt::kMoveFixed)) return unexpected(trSjis("the camera's position"));
    if (!take(fmt::kCameraEye)) return unexpected(trSjis("the camera's eye angle"));
    const bool targetFromTable = take(fmt::kTargetFromTable, {0, 0, 0});
    if (!targetFromTable && !take(fmt::kTargetFixed)) return unexpected(trSjis("the camera's target"));
    if ((fromTable || targetFromTable) != indexed || ((fromTable || targetFromTable) && !tables)) {
      return std::string(trSjis("the camera's block reads a table the body does not hold"));
    }
    return std::nullopt;
  }

  std::optional<std::string> checkObjectBlock(const ObjectCheck& object, long long k) {
    const Motion& motion = *object.motion;
    const std::string what = platform::formatText(trSjis("object %lld's block"), k);
    if (!take(fmt::kObjectGuard, {motion.firstFrame, static_cast<long long>(motion.lastFrame) + 1})) {
      return unexpected(platform::formatText(trSjis("object %lld's block, for frames %d to %d"), k, motion.firstFrame,
                                             motion.lastFrame));
    }
    const bool indexed = take(fmt::kMotionIndex, {motion.firstFrame});
    if (object.units && motion.data) {
      if (!take(fmt::kParameterIndex, {motion.firstFrame})) {
        // TRANSLATORS: %s is "object N's block".
        return unexpected(partOf(trSjis("%s's parameter row"), what));
      }
      if (integer(1) != 3 * object.entries) {
        return platform::formatText(trSjis("object %lld's parameter rows step by %lld numbers, where its table's %lld "
                                           "entries take %lld"),
                                    k, integer(1), object.entries, 3 * object.entries);
      }
    }
    const auto fromTable = [this, k](const char* format) { return take(format, {k, k, k}); };
    const bool moves = fromTable(fmt::kMoveFromTable);
    if (!moves && !take(fmt::kMoveFixed)) return unexpected(partOf(trSjis("%s's position"), what));
    const bool turns = fromTable(fmt::kTurnFromTable);
    if (motion.data && !turns) return unexpected(partOf(trSjis("%s's turn from its table"), what));
    if (!turns && !motion.data) take(fmt::kTurnFixed);
    const bool scales = fromTable(fmt::kScaleFromTable);
    if (!scales) take(fmt::kScaleFixed);
    if ((moves || turns || scales) != indexed || ((moves || scales) && !motion.data)) {
      return platform::formatText(trSjis("object %lld's block reads a table the body does not hold"), k);
    }
    const char* call = !object.units ? fmt::kObjectCall : motion.data ? fmt::kUnitsMoving : fmt::kUnitsStill;
    if (!take(call, {k}, motion.objectName())) {
      // TRANSLATORS: the first %s is "object N's block", the second the name of its object.
      return unexpected(
          platform::formatText(trSjis("%s's object %s"), what.c_str(), shortened(motion.objectName()).c_str()));
    }
    return std::nullopt;
  }

  // The array body, as the writer writes it for the header read.
  std::optional<std::string> checkBody() {
    if (std::optional<std::string> problem = checkTables()) return problem;
    if (!take(fmt::kFrameLoop, {1, count_})) {
      if (take(fmt::kFrameLoop)) {
        return platform::formatText(trSjis("the body's frame range is not the header's: %lld to %lld, line %lld"),
                                    integer(0), integer(1), file_.line() - 4);
      }
      if (file_.peekLine() && file_.peekLine()->substr(0, 7) == "#frame(") {
        return platform::formatText(trSjis("the body's frame range is not the header's: %s"), shownAt(file_).c_str());
      }
      return unexpected(trSjis("the frame loop"));
    }
    if (std::optional<std::string> problem = checkCameraBlock()) return problem;
    for (std::size_t k = 0; k < objects_.size(); ++k) {
      if (std::optional<std::string> problem = checkObjectBlock(objects_[k], static_cast<long long>(k + 1)))
        return problem;
    }
    if (!take(fmt::kBodyEnd)) return unexpected(trSjis("the end of the frame loop"));
    if (!file_.atEnd()) {
      return platform::formatText(trSjis("the file goes on after \"#endframe\", at line %lld"), file_.line());
    }
    return std::nullopt;
  }

  std::string fileName_;
  const ConversionContext& run_;
  FileCursor file_;
  std::vector<Field> fields_;
  std::vector<Field> taken_;
  long long count_ = -1;
  long long values_ = 0;
  std::vector<std::string> names_;
  // The counts of each motion block's parameter keys, -1 for none.
  struct HeaderKeys {
    long long entries = -1;
    long long positions = -1;
  };
  std::vector<HeaderKeys> keys_;
  // The list of a motion block the header's lines are in.
  enum class List { kNone, kPoints, kParameters };
  List list_ = List::kNone;
  ModelStore models_;
  SceneFile scene_;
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
  // In "fno-5" the minus follows a letter and stays text, while the 5 starts a number; in " -1.50"
  // the minus starts it. isalpha needs the unsigned char, as bytes of two-byte characters can be
  // negative as char.
  if (i > 0) {
    const unsigned char before = static_cast<unsigned char>(line[i - 1]);
    if (std::isalpha(before) || before == '+' || before == '\\' || isDigit(line[i - 1])) return false;
  }
  if (isDigit(line[i])) return true;
  return line[i] == '-' && i + 1 < line.size() && isDigit(line[i + 1]);
}

// The pieces cover the line without gaps, and each step takes at least one character, so the loop
// ends. "\d3[p+0]= -1.50," gives the text "\d3[p+0]= ", the number -1.50 and the text ",".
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
    // Both numbers must have the same count of decimals, so 1.5 does not agree with 1.50. The
    // count also sets the allowed difference: two decimals give a unit of 0.01.
    const std::size_t decimals = point == std::string_view::npos ? 0 : a[i].text.size() - point - 1;
    if (b[i].text.find('.') == std::string_view::npos ? decimals != 0 : b[i].text.size() - b[i].text.find('.') - 1 != decimals)
      return false;
    const double unit = std::pow(10.0, -static_cast<double>(decimals));
    const double x = std::strtod(std::string(a[i].text).c_str(), nullptr);
    const double y = std::strtod(std::string(b[i].text).c_str(), nullptr);
    // The factor leaves room for floating-point rounding: 1.24 - 1.23 can come out slightly above
    // 0.01 and must still pass, while 1.25 against 1.23 fails.
    if (std::fabs(x - y) > unit * 1.001) return false;
  }
  return true;
}

// Whether two lines are one line of format (its first line), naming mechas
// that the program takes for one file: the names equal but for case, as
// file names are compared, everything else byte for byte. A run names a
// mecha as it first loaded it, while each frame file may spell it otherwise.
bool sameButForNameCase(std::string_view format, std::string_view want, std::string_view have) {
  const std::string_view line = firstLine(format);
  std::vector<Field> a;
  std::vector<Field> b;
  const std::optional<std::size_t> wanted = printedformat::matchPrefix(line, want, a);
  const std::optional<std::size_t> had = printedformat::matchPrefix(line, have, b);
  if (!wanted || !had || *wanted != want.size() || *had != have.size() || a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const bool same = a[i].conversion == 's' ? platform::equalsIgnoreCase(a[i].text, b[i].text) : a[i].text == b[i].text;
    if (!same) return false;
  }
  return true;
}

// Compares what the writer writes for the source, line by line as it comes,
// with the L2 file read along: the header exactly (mecha names but for case),
// the body within printing. Nothing is written to disk.
class ComparingSink : public platform::TextSink {
 public:
  explicit ComparingSink(FileCursor& file) : file_(file) {}

  bool take(std::string_view bytes) override {
    if (failure_) return false;
    pending_.append(bytes);
    std::size_t start = 0;
    for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string_view line(pending_.data() + start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!compare(line)) break;
    }
    pending_.erase(0, start);
    return !failure_;
  }

  // After the writer's last line: the reason the files differ, if they do.
  std::optional<std::string> finish() {
    if (!failure_ && !pending_.empty()) compare(pending_);
    if (!failure_ && !file_.atEnd()) {
      failure_ = platform::formatText(lineDiffers(), file_.line(), shownAt(file_).c_str(), endOfFile());
    }
    return failure_;
  }

  const std::optional<std::string>& failure() const { return failure_; }

 private:
  static const char* lineDiffers() {
    // TRANSLATORS: the first %s quotes the L2 file's line, the second the line its source gives.
    return trSjis("line %lld differs from the source's: \"%s\" where the source gives \"%s\"");
  }

  static const char* endOfFile() { return trSjis("(end of the file)"); }

  bool compare(std::string_view want) {
    ++line_;
    // A line of the L2 file longer than this differs anyway.
    const std::optional<std::string_view> read = file_.peekLine(std::min(2 * want.size() + 1024, FileCursor::kWindow - 2));
    const std::string have = read ? std::string(*read) : file_.atEnd() ? std::string() : shownAt(file_);
    const bool ended = !read && file_.atEnd();
    if (read) file_.advance(read->size() + 2);
    if (!ended && read && same(want, have)) {
      advanceSection(want);
      return true;
    }
    // TRANSLATORS: the first %s quotes the L2 file's line, the second the line its source gives.
    const char* differs = inHeader_
                              ? trSjis("header line %lld differs from the source's: \"%s\" where the source gives \"%s\"")
                              : lineDiffers();
    failure_ =
        platform::formatText(differs, line_, ended ? endOfFile() : shortened(have).c_str(), shortened(want).c_str());
    return false;
  }

  bool same(std::string_view want, std::string_view have) const {
    if (want == have) return true;
    if (inMechanicList_ && sameButForNameCase(fmt::kMechanicListEntry, want, have)) return true;
    if (inHeader_) return sameButForNameCase(fmt::kObjectMechanic, want, have);
    return sameButForNameCase(fmt::kInclude, want, have) || sameButForNameCase(fmt::kMotionTable, want, have) ||
           sameWithinPrinting(want, have);
  }

  void advanceSection(std::string_view line) {
    if (!inHeader_) return;
    if (line == firstLine(fmt::kHeaderEnd)) {
      inHeader_ = false;
    } else if (line == "Mechanic:") {
      inMechanicList_ = true;
    } else if (line.substr(0, 1) != "\t") {
      inMechanicList_ = false;
    }
  }

  FileCursor& file_;
  std::string pending_;
  long long line_ = 0;
  bool inHeader_ = true;
  bool inMechanicList_ = false;
  std::optional<std::string> failure_;
};

// Writes source as the motion conversion would (mechas pointed at their L2
// copies) and compares what is written with l2Motion as it comes.
// The check's run has read nothing into its caches: the L1 source resolves
// the names along other folders than its L2 copy did.
VerifyOutcome compareWithSource(ConversionContext& run, std::string_view l2Motion, std::string_view source) {
  SceneFile scene;
  if (scene.read(source, run.l1SearchPath(), run.models()) < 0) {
    return VerifyOutcome{false, platform::formatText(trSjis("cannot read the motion file %s"),
                                                     shortened(source).c_str())};
  }
  for (Motion* object = scene.objects; object != nullptr; object = object->next) {
    if (!object->mecha) continue;
    const std::string target = MechaTargetPath(run, object->mecha->fileName());
    if (target.size() <= Object::kFileNameCapacity) object->mecha->setFileName(target);
  }
  FileCursor file;
  if (std::optional<std::string> problem = file.open(l2Motion, &run.listings())) return VerifyOutcome{false, *problem};
  ComparingSink sink(file);
  platform::TextWriter out;
  out.openSink(sink);
  const MotionWriteResult written = WriteMotionInto(out, *scene.scene, run.conversion(), l2Motion);
  const bool flushed = written && out.commit();
  if (sink.failure()) return VerifyOutcome{false, *sink.failure()};
  if (!written) return VerifyOutcome{false, written.error};
  if (!flushed) return VerifyOutcome{false, MotionWriteFailure(out.errorNumber()).error};
  if (std::optional<std::string> problem = sink.finish()) return VerifyOutcome{false, *problem};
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
