// The frames the preview draws: an L1 motion through the conversion's own
// evaluation, a design from its camera, an L2 motion from its body's rows.
#include "app/previewscene.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "app/conversioncontext.h"
#include "app/missingfiles.h"
#include "mecha/modelstore.h"
#include "motion/motion.h"
#include "motionfile/bodyformats.h"
#include "motionfile/framereader.h"
#include "motionfile/printedformat.h"
#include "platform/filereaders.h"
#include "platform/format.h"
#include "platform/sjis.h"
#include "platform/translation.h"

namespace {

namespace fmt = bodyformat;
using printedformat::Field;

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
constexpr Vec3d kUp{0.0, 0.0, 1.0};

bool hasExtension(std::string_view path, std::string_view extension) {
  return path.size() > extension.size() &&
         platform::equalsIgnoreCase(path.substr(path.size() - extension.size()), extension);
}

// Angles printed about z, y and x in degrees, as radians about x, y and z.
Vec3d anglesOfRow(double aboutZ, double aboutY, double aboutX) {
  return Vec3d{aboutX, aboutY, aboutZ} * kRadiansPerDegree;
}

// An L2 body read against the formats that wrote it.
class BodyCursor {
 public:
  explicit BodyCursor(std::string_view body) : rest_(body) {}

  // Takes format here (within the text up to and with the first until, for
  // a format whose %s would otherwise run to the last literal of the body).
  bool take(const char* format, std::string_view until = {}) {
    std::string_view text = rest_;
    if (!until.empty()) {
      const std::size_t end = rest_.find(until);
      if (end == std::string_view::npos) return false;
      text = rest_.substr(0, end + until.size());
    }
    const std::optional<std::size_t> matched = printedformat::matchPrefix(format, text, fields_);
    if (!matched) return false;
    rest_.remove_prefix(*matched);
    return true;
  }
  bool takeBytes(std::string_view bytes) {
    if (rest_.substr(0, bytes.size()) != bytes) return false;
    rest_.remove_prefix(bytes.size());
    return true;
  }
  bool skipPast(std::string_view bytes) {
    const std::size_t at = rest_.find(bytes);
    if (at == std::string_view::npos) return false;
    rest_.remove_prefix(at + bytes.size());
    return true;
  }
  bool startsWith(std::string_view bytes) const { return rest_.substr(0, bytes.size()) == bytes; }
  std::size_t remaining() const { return rest_.size(); }

  double number(std::size_t i) const {
    return i < fields_.size() ? std::strtod(std::string(fields_[i].text).c_str(), nullptr) : 0.0;
  }
  long long integer(std::size_t i) const { return i < fields_.size() ? fields_[i].integer : LLONG_MIN; }
  Vec3d vector(std::size_t i) const { return {number(i), number(i + 1), number(i + 2)}; }

 private:
  std::string_view rest_;
  std::vector<Field> fields_;
};

// The rows of a camera or motion table whose opening was taken, up to its end.
bool takeTransformRows(BodyCursor& body, const char* rowFormat, PreviewTable& table) {
  table.width = 9;
  for (;;) {
    if (!body.take(rowFormat)) return false;
    for (std::size_t i = 0; i < 9; ++i) table.numbers.push_back(body.number(i));
    if (body.take(fmt::kTableEnd)) return true;
    if (!body.take(fmt::kRowSeparator)) return false;
  }
}

// The whole of an L2 motion file, up to the bound of the files the readers
// read; false with the system's reason.
bool readWholeFile(const ConversionContext& run, const std::string& file, std::string& bytes, std::string& problem) {
  platform::BinaryFile in;
  errno = 0;
  if (!in.open(file, &run.listings())) {
    problem = platform::systemErrorText(errno == 0 ? EIO : errno);
    return false;
  }
  char block[65536];
  for (std::size_t count; (count = in.read(block, sizeof block)) > 0;) bytes.append(block, count);
  return true;
}

// The folders (with their closing backslash) of the mechas an L2 motion's
// header names below the L2 mecha folder, each once.
std::vector<std::string> mechaFolders(const std::string& bytes) {
  std::vector<std::string> folders;
  const std::size_t headerEnd = std::min(bytes.find("\r\n:)*/\r\n"), bytes.size());
  const std::string_view mechanic = "\r\n\tMechanic: ";
  for (std::size_t at = bytes.find(mechanic); at < headerEnd; at = bytes.find(mechanic, at + 1)) {
    const std::size_t start = at + mechanic.size();
    const std::string_view name = std::string_view(bytes).substr(start, bytes.find("\r\n", start) - start);
    std::size_t slash = std::string_view::npos;
    for (std::size_t i = 0; i < name.size(); i += platform::isLeadByte(name[i]) ? 2 : 1) {
      if (name[i] == '\\') slash = i;
    }
    if (slash == std::string_view::npos || name.find(':') != std::string_view::npos || name.front() == '\\') continue;
    const std::string folder(name.substr(0, slash + 1));
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  return folders;
}

}  // namespace

Transform previewPlacement(const Vec3d& position, const Vec3d& angles, const Vec3d& scale) {
  return compose(translation(position), compose(fromEulerAngles(angles), scaling(scale)));
}

PreviewMotion::~PreviewMotion() = default;

std::unique_ptr<PreviewMotion> PreviewMotion::read(ConversionContext& run, const std::string& file,
                                                   std::string& problem) {
  std::unique_ptr<PreviewMotion> motion(new PreviewMotion());
  MissingFiles missing(run.models().mechas, nullptr);
  if (hasExtension(file, ".FSC")) {
    Path searchPath = run.l1SearchPath();
    searchPath.useQuestions(&missing);
    motion->kind_ = Kind::kDesign;
    motion->design_ = loadMecha(file, searchPath, run.models());
    if (!motion->design_) {
      problem = platform::tr("it cannot be read as a design");
      return nullptr;
    }
  } else {
    const bool l2 = hasExtension(file, ".L2M");
    std::string bytes;
    if (l2 && !readWholeFile(run, file, bytes, problem)) return nullptr;
    // An L2 design names the shapes and units of its L1 source, which the
    // L2 folders need not hold: with an L1 installation they are looked for
    // in its mecha folder too, and in the folders below it where the
    // converted designs stand below the L2 one.
    Path searchPath = l2 && run.l1().L1MechaDir.empty() ? run.searchPath() : run.l1SearchPath();
    if (l2 && !run.l1().L1MechaDir.empty()) {
      for (const std::string& folder : mechaFolders(bytes)) searchPath.append(run.l1().L1MechaDir + folder);
    }
    searchPath.useQuestions(&missing);
    FrameFileResult read = ReadFrameFile(file, searchPath, run.conversion(), run.models(), l2 ? ULLONG_MAX
                                                                                                  : platform::kMaxReadFileSize);
    if (!read.scene) {
      problem = read.memoryRefused ? platform::tr("its mechas need more memory than a conversion may take")
                                   : platform::tr("it is no motion file that can be read");
      return nullptr;
    }
    motion->scene_ = std::move(read.scene);
    const Scene& scene = *motion->scene_;
    if (l2) {
      motion->kind_ = Kind::kL2Motion;
      motion->count_ = std::max(read.lastFrame, 1);
      if (!motion->readL2Body(bytes, problem)) return nullptr;
    } else {
      // The frames the conversion writes: 1 to the last of the camera's or
      // any object's.
      motion->count_ = scene.camera().lastFrame;
      for (const Motion* o = scene.objects(); o != nullptr; o = o->next) motion->count_ = std::max(motion->count_, o->lastFrame);
      motion->count_ = std::max(motion->count_, 1);
    }
  }
  for (const std::string& name : missing.mechas) motion->missing_.push_back(name);
  for (const std::string& name : missing.units) motion->missing_.push_back(name);
  for (const std::string& name : missing.shapes) motion->missing_.push_back(name);
  return motion;
}

bool PreviewMotion::readL2Body(const std::string& bytes, std::string& problem) {
  const std::size_t headerEnd = bytes.find("\r\n:)*/\r\n");
  if (headerEnd == std::string::npos) {
    problem = platform::tr("its header does not end");
    return false;
  }
  BodyCursor body(std::string_view(bytes).substr(headerEnd + 8));
  // Why the body cannot be drawn: where it parts from what the writer
  // writes.
  const auto unreadable = [&] {
    const std::size_t offset = bytes.size() - body.remaining();
    const long long line = 1 + std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset), '\n');
    problem = platform::formatText(platform::tr("its body is not what the converter writes, in line %lld"), line);
    return false;
  };
  for (const Motion* o = scene_->objects(); o != nullptr; o = o->next) l2Objects_.emplace_back();
  const auto objectOf = [this](long long number) -> L2Object* {
    return number >= 1 && number <= static_cast<long long>(l2Objects_.size()) ? &l2Objects_[number - 1] : nullptr;
  };
  while (body.take(fmt::kInclude, "\r\n")) {
  }
  if (body.take(fmt::kCameraTable)) {
    if (!takeTransformRows(body, fmt::kCameraRow, cameraTable_)) return unreadable();
  }
  for (;;) {
    if (body.take(fmt::kMotionTable, "[]={")) {
      L2Object* object = objectOf(body.integer(1));
      if (object == nullptr) return unreadable();
      if (!takeTransformRows(body, fmt::kMotionRow, object->motion)) return unreadable();
      continue;
    }
    if (body.take(fmt::kParameterTable)) {
      L2Object* object = objectOf(body.integer(0));
      if (object == nullptr) return unreadable();
      object->parameters.width = 0;
      for (bool first = true;; first = false) {
        // The one row of a still object stands on the table's opening line.
        const bool ofTable = body.takeBytes(fmt::kParameterRowStart);
        if (!ofTable && !first) return unreadable();
        std::vector<bool> absent;
        std::vector<bool> rotation;
        for (;;) {
          Vec3d entry;
          if (body.take(fmt::kPositionEntry)) {
            entry = body.vector(0);
            rotation.push_back(false);
            absent.push_back(false);
          } else if (body.take(fmt::kRotationEntry)) {
            entry = anglesOfRow(body.number(0), body.number(1), body.number(2));
            rotation.push_back(true);
            absent.push_back(false);
          } else if (body.takeBytes(fmt::kAbsentEntry)) {
            rotation.push_back(false);
            absent.push_back(true);
          } else {
            return unreadable();
          }
          object->parameters.numbers.insert(object->parameters.numbers.end(), {entry.x, entry.y, entry.z});
          // A separator before another entry; one before a line break ends the row.
          if (body.startsWith(",\r")) break;
          if (!body.takeBytes(fmt::kRowSeparator)) break;
        }
        if (object->parameters.width == 0) {
          object->parameters.width = static_cast<int>(3 * rotation.size());
          object->rotation = rotation;
        }
        if (3 * rotation.size() != static_cast<std::size_t>(object->parameters.width))
          return unreadable();
        object->absent.push_back(std::move(absent));
        if (body.take(fmt::kTableEnd)) break;
        if (!body.take(fmt::kRowSeparator)) return unreadable();
      }
      continue;
    }
    break;
  }
  if (!body.take(fmt::kFrameLoop)) return unreadable();
  body.take(fmt::kMotionIndex);
  const bool cameraMoves = body.take(fmt::kMoveFromTable);
  if (!cameraMoves && !body.take(fmt::kMoveFixed)) return unreadable();
  if (!cameraMoves) cameraPosition_ = body.vector(0);
  if (!body.take(fmt::kCameraEye)) return unreadable();
  eyeAngle_ = static_cast<double>(body.integer(0)) * kRadiansPerDegree;
  const bool targetMoves = body.take(fmt::kTargetFromTable);
  if (!targetMoves && !body.take(fmt::kTargetFixed)) return unreadable();
  if (!targetMoves) targetPosition_ = body.vector(0);
  // Rows of the camera's table are read only where the block reads them.
  if (!cameraMoves && !targetMoves) cameraTable_ = PreviewTable{};
  cameraMovesFromTable_ = cameraMoves;
  targetMovesFromTable_ = targetMoves;
  for (L2Object& object : l2Objects_) {
    if (!body.take(fmt::kObjectGuard)) return unreadable();
    object.first = body.integer(0);
    // The guard's end is one past the object's last frame.
    object.last = body.integer(1) == LLONG_MIN ? LLONG_MIN : body.integer(1) - 1;
    body.take(fmt::kMotionIndex);
    body.take(fmt::kParameterIndex);
    object.movesFromTable = body.take(fmt::kMoveFromTable);
    if (!object.movesFromTable) {
      if (!body.take(fmt::kMoveFixed)) return unreadable();
      object.position = body.vector(0);
    }
    object.turnsFromTable = body.take(fmt::kTurnFromTable);
    if (!object.turnsFromTable && body.take(fmt::kTurnFixed)) object.angles = anglesOfRow(body.number(0), body.number(1), body.number(2));
    object.scalesFromTable = body.take(fmt::kScaleFromTable);
    if (!object.scalesFromTable && body.take(fmt::kScaleFixed)) object.scale = body.vector(0);
    if (!body.skipPast("#endif\r\n")) return unreadable();
    if ((object.movesFromTable || object.turnsFromTable || object.scalesFromTable) && object.motion.rows() == 0)
      return unreadable();
  }
  if ((cameraMoves || targetMoves) && cameraTable_.rows() == 0)
    return unreadable();
  return true;
}

PreviewFrame PreviewMotion::frame(int frame) {
  frame = std::clamp(frame, 1, count_);
  switch (kind_) {
    case Kind::kL1Motion:
      return l1Frame(frame);
    case Kind::kL2Motion:
      return l2Frame(frame);
    case Kind::kDesign:
      break;
  }
  const CameraParts& camera = design_->camera();
  PreviewFrame result{1, {camera.eye(), eulerAngles(fromDirection(camera.target() - camera.eye(), kUp)), camera.viewAngle()}, {}};
  result.objects.push_back(PreviewObject{1, &design_->wireframe(), Transform::identity(), Vec3d{}});
  return result;
}

PreviewFrame PreviewMotion::l1Frame(int frame) {
  PreviewFrame result;
  result.frame = frame;
  CameraMotion& camera = scene_->camera();
  // At frame fno the L2 body reads row fno - 1 of the camera's table, whose
  // rows begin at the camera's first frame.
  const long long cameraFrame = std::min<long long>(static_cast<long long>(camera.firstFrame) + frame - 1, camera.lastFrame);
  camera.evaluate(static_cast<std::int32_t>(cameraFrame));
  result.camera = {camera.position, camera.direction, camera.eyeAngle};
  int number = 0;
  for (Motion* o = scene_->objects(); o != nullptr; o = o->next) {
    ++number;
    if (frame < o->firstFrame || frame > o->lastFrame) continue;
    o->evaluate(frame);
    result.objects.push_back(PreviewObject{number, o->mecha ? &o->mecha->wireframe() : nullptr,
                                           previewPlacement(o->position, o->direction, o->scale), o->position});
  }
  return result;
}

PreviewFrame PreviewMotion::l2Frame(int frame) {
  PreviewFrame result;
  result.frame = frame;
  result.camera.eyeAngle = eyeAngle_;
  Vec3d position = cameraPosition_;
  Vec3d target = targetPosition_;
  if (cameraTable_.rows() > 0) {
    const double* row = cameraTable_.row(std::min<long long>(frame - 1, cameraTable_.rows() - 1));
    if (cameraMovesFromTable_) position = {row[0], row[1], row[2]};
    if (targetMovesFromTable_) target = {row[6], row[7], row[8]};
  }
  result.camera.position = position;
  result.camera.direction = eulerAngles(fromDirection(target - position, kUp));
  if (cameraTable_.rows() > 0 && cameraMovesFromTable_ && targetMovesFromTable_) {
    // The writer's own angles of the row, printed to a thousandth of a degree.
    const double* row = cameraTable_.row(std::min<long long>(frame - 1, cameraTable_.rows() - 1));
    result.camera.direction = anglesOfRow(row[3], row[4], row[5]);
  }
  int number = 0;
  Motion* o = scene_->objects();
  for (const L2Object& object : l2Objects_) {
    Motion* motion = o;
    o = o != nullptr ? o->next : nullptr;
    ++number;
    if (frame < object.first || frame > object.last) continue;
    const long long index = frame - object.first;
    Vec3d at = object.position;
    Vec3d angles = object.angles;
    Vec3d scale = object.scale;
    if (object.motion.rows() > 0) {
      const double* row = object.motion.row(std::min(index, object.motion.rows() - 1));
      if (object.movesFromTable) at = {row[0], row[1], row[2]};
      if (object.turnsFromTable) angles = anglesOfRow(row[3], row[4], row[5]);
      if (object.scalesFromTable) scale = {row[6], row[7], row[8]};
    }
    const Wireframe* wireframe = nullptr;
    if (motion != nullptr && motion->mecha) {
      if (motion->mecha->hasUnits() && object.parameters.rows() > 0) {
        const long long poseRow = std::min(index, object.parameters.rows() - 1);
        const double* entries = object.parameters.row(poseRow);
        // A row lists the entries of the mecha's layout, its present pose:
        // a position the row lacks stays as it stands, and the pose ends at
        // the first rotation it lacks.
        const MechanicParameter layout = motion->mecha->defaultParameter();
        MechanicParameter pose;
        pose.positionCount = layout.positionCount;
        const std::vector<bool>& absent = object.absent[static_cast<std::size_t>(poseRow)];
        for (std::size_t i = 0; i < object.rotation.size(); ++i) {
          const bool position = static_cast<int>(i) < layout.positionCount;
          if (absent[i] && !position) break;
          pose.append(absent[i] ? layout.entryOrZero(static_cast<int>(i))
                                : Vec3d{entries[3 * i], entries[3 * i + 1], entries[3 * i + 2]});
        }
        pose.rotationCount = pose.count - pose.positionCount;
        motion->mecha->applyParameter(pose);
      }
      wireframe = &motion->mecha->wireframe();
    }
    result.objects.push_back(PreviewObject{number, wireframe, previewPlacement(at, angles, scale), at});
  }
  return result;
}
