// Writing L2 motion files in the renderer's frame language.
#include "motionfile/motionwriter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "mecha/mechanic.h"
#include "motion/motionsampler.h"
#include "motion/transform.h"
#include "motionfile/bodyformats.h"
#include "motionfile/frameblocks.h"
#include "motionfile/rowformat.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/sjis.h"
#include "platform/translation.h"

namespace {

using platform::TextWriter;
using Parameter = Motion::Parameter;
namespace fmt = bodyformat;

constexpr double kPi = 3.14159265358979323846;

double degrees(double radians) { return radians * 180.0 / kPi; }

// Whole degrees, half degrees rounding up, held within the 32-bit range.
int roundedDegrees(double radians) {
  double value = std::trunc(degrees(radians) + 0.5);
  if (!(value > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (value >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

// Prints a format of the file whose %d conversions are given 64-bit values, for
// frame numbers that may pass the 32-bit range (the last frame + 1).
void printWide(TextWriter& out, const char* format, long long first, long long second) {
  std::string wide;
  for (const char* p = format; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 'd') {
      wide += "%lld";
      ++p;
    } else {
      wide += *p;
    }
  }
  out.print(wide.c_str(), first, second);
}

// The text with a final three-character extension cut off.
std::string withoutExtension(std::string text) {
  if (text.size() > 4 && text[text.size() - 4] == '.') text.resize(text.size() - 4);
  return text;
}

// The mecha's file name with MechaDir (or else ConnectionDir) taken off its start.
std::string relativePath(const Mechanic& mecha, const ConversionSettings& settings) {
  const std::string& file = mecha.fileName();
  if (!settings.MechaDir.empty() && platform::startsWithIgnoreCase(file, settings.MechaDir)) {
    return file.substr(settings.MechaDir.size());
  }
  if (!settings.ConnectionDir.empty() && platform::startsWithIgnoreCase(file, settings.ConnectionDir)) {
    return file.substr(settings.ConnectionDir.size());
  }
  return file;
}

bool hasUnits(const Motion& motion) { return motion.mecha && motion.mecha->hasUnits(); }

// Whether a control point with index 1 to 3n differs from point 0.
bool pathMoves(const Motion& motion) {
  if (!motion.data) return false;
  const Bezier& path = motion.data->path();
  auto points = path.points();
  std::int32_t last = 3 * path.segmentCount();
  for (std::int32_t i = 1; i <= last; ++i) {
    if (!(points[i] == points[0])) return true;
  }
  return false;
}

bool scaleChanges(const Motion& motion) {
  if (!motion.data) return false;
  const KeyVector& track = motion.data->scaleTrack();
  if (track.count() <= 1) return false;
  for (std::int32_t i = 1; i < track.count(); ++i) {
    if (!(track.value(i) == track.value(0))) return true;
  }
  return false;
}

// The rows of a block of frames: about a thousand, so that a block is worth a
// thread's while, and the writing thread, which wakes the thread waiting for
// each block's slot as it writes the block, pays that wake seldom. The window
// (a few blocks per thread) stays within some megabytes, whatever the frames.
constexpr long long kRowsPerBlock = 1024;

// What the body's rows read of a motion, taken before any row is made: its
// state before the write (the values of a motion that stands still) and the
// sampler of its data. Only read while the rows are made.
//
// The sampler is made by the first maker that needs it, so that the samplers
// of a scene are made on the makers at once rather than one after another
// before any row: its constants take about as long to find as a table's rows
// take to make. Its path must be measured before any maker starts (see
// measurePath): the sampler's making then only reads the motion.
class MotionRows {
 public:
  explicit MotionRows(Motion& motion)
      : motion(motion), position(motion.position), direction(motion.direction), scale(motion.scale) {}
  MotionRows(const MotionRows&) = delete;
  MotionRows& operator=(const MotionRows&) = delete;

  // Measures the path's lengths, the one change the sampler's making would
  // make to the motion; on the writing thread, before the rows are made.
  void measurePath() {
    if (motion.data) motion.data->path().totalLength();
  }

  // The sampler of the motion's data, made on first use; null for a motion
  // without data. Safe to call from every maker at once.
  const MotionSampler* sampler() const {
    if (!made_.load(std::memory_order_acquire)) {
      std::lock_guard lock(making_);
      if (!made_.load(std::memory_order_relaxed)) {
        if (motion.data) sampler_.emplace(*motion.data);
        made_.store(true, std::memory_order_release);
      }
    }
    return sampler_ ? &*sampler_ : nullptr;
  }

  // The transform half of motion.evaluate(frame).
  void transformAt(long long frame, Vec3d& atPosition, Vec3d& atDirection, Vec3d& atScale) const {
    atPosition = position;
    atDirection = direction;
    atScale = scale;
    const MotionSampler* sampled = sampler();
    if (sampled == nullptr) return;
    sampled->transformAt(motion.pathTime(static_cast<std::int32_t>(frame)), atPosition, atDirection, atScale);
  }

  // The position alone, as transformAt gives it.
  void positionAt(long long frame, Vec3d& atPosition) const {
    atPosition = position;
    const MotionSampler* sampled = sampler();
    if (sampled == nullptr) return;
    sampled->positionAt(motion.pathTime(static_cast<std::int32_t>(frame)), atPosition);
  }

  Motion& motion;
  Vec3d position;
  Vec3d direction;
  Vec3d scale;

 private:
  mutable std::mutex making_;
  mutable std::atomic<bool> made_ = false;
  mutable std::optional<MotionSampler> sampler_;
};

// An object of the body: its rows, its name and number, the layout of its
// parameter table.
struct ObjectRows : MotionRows {
  ObjectRows(Motion& motion, int number) : MotionRows(motion), number(number), name(motion.objectName()) {
    if (motion.mecha && motion.mecha->hasUnits()) layout = motion.mecha->defaultParameter();
  }

  int number;
  std::string name;
  Parameter layout;
};

// The camera's rows: its position and the direction toward its target, as
// CameraMotion::evaluate finds them.
struct CameraRows {
  explicit CameraRows(CameraMotion& motion) : camera(motion), target(*motion.target) {
    camera.measurePath();
    target.measurePath();
  }

  void at(long long frame, Vec3d& position, Vec3d& direction, Vec3d& targetPosition) const {
    camera.positionAt(frame, position);
    target.positionAt(frame, targetPosition);
    direction = eulerAngles(fromDirection(targetPosition - position, {0.0, 0.0, 1.0}));
  }

  MotionRows camera;
  MotionRows target;
};

class MotionFileWriter : public FrameTableSink {
 public:
  MotionFileWriter(TextWriter& out, Scene& scene, const ConversionSettings& settings, MotionWriteProgress* progress)
      : out_(out),
        progress_(progress),
        scene_(scene),
        settings_(settings),
        objects_(scene.objects()),
        camera_(scene.camera()),
        light_(scene.light * 100.0) {
    // The file spans frames 1 to the last frame of the camera or of any object.
    count_ = camera_.lastFrame;
    for (Motion* o = objects_; o != nullptr; o = o->next) count_ = std::max(count_, o->lastFrame);
  }

  void writeHeader();
  // The bodies stop at a failed write or a block whose making failed, and
  // say where.
  FrameTablesWritten writeArrayBody(const FrameBlockMakers& makers);
  FrameTablesWritten writeFrameByFrameBody(const FrameBlockMakers& makers);

  // The header (and the array body's include lines), written while the
  // makers begin the first blocks: it only reads the motions, whose paths
  // the tables' planning measured.
  void starting() override;
  void opening(std::size_t table) override;
  // Rows come with their line ends as the file carries them.
  std::size_t rows(const BlockText& text) override {
    const std::size_t written = out_.writeRows(text.view(), text.rowEnds());
    // Once a block: a thousand rows or so.
    if (progress_ != nullptr) progress_->written.fetch_add(static_cast<long long>(written), std::memory_order_relaxed);
    return written;
  }
  void closing(std::size_t table) override;
  bool failed() const override { return out_.failed(); }

 private:
  // A table of the array body, or the frames of the frame-by-frame body.
  enum class TableKind { kCamera, kMotion, kParameter, kFrames };
  struct BodyTable {
    TableKind kind;
    const ObjectRows* object;  // null for the camera's table and the frames
  };

  bool isCameraOrTarget(const Motion* motion) const { return motion == &camera_ || motion == camera_.target; }
  std::string relativePath(const Mechanic& mecha) const { return ::relativePath(mecha, settings_); }

  void writePolygon(const Motion& motion);
  void writePositionEntries(const Motion& motion, const Motion& frames);
  void writeCameraBlocks();
  void writeObjectBlock(Motion& object);
  void writeIncludes();
  void writeCameraFrameBlock();
  void writeObjectFrameBlock(Motion& object, int index);
  // The rows of the body's tables from frame first to last.
  void makeRows(const BodyTable& table, long long first, long long last, BlockText& text) const;
  // Leaves every motion as evaluating the body's rows frame by frame in file
  // order, up to the row of a failed write, would: at the last frame each is
  // evaluated at.
  void evaluateLastFrames(const FrameTablesWritten& written);
  void addTable(TableKind kind, const ObjectRows* object, long long first, long long last, long long framesPerBlock);
  FrameTablesWritten writeTables(const FrameBlockMakers& makers);

  TextWriter& out_;
  MotionWriteProgress* progress_;
  Scene& scene_;
  const ConversionSettings& settings_;
  Motion* objects_;
  CameraMotion& camera_;
  Vec3d light_;  // x 100, as the file carries it
  int count_ = 0;
  bool arrayBody_ = false;

  // The body's tables, planned before any row is made.
  std::optional<CameraRows> cameraRows_;
  std::deque<ObjectRows> objectRows_;  // rows that stay where they are made
  std::vector<FrameTable> frameTables_;
  std::vector<BodyTable> bodyTables_;
};

void MotionFileWriter::writePolygon(const Motion& motion) {
  const Bezier& path = motion.data->path();
  auto points = path.points();
  std::int32_t last = 3 * path.segmentCount();
  for (std::int32_t i = 0; i <= last; ++i) {
    out_.print(fmt::kPathPoint, points[i].x, points[i].y, points[i].z);
  }
}

void MotionFileWriter::writePositionEntries(const Motion& motion, const Motion& frames) {
  const KeyPosition& track = motion.data->positionTrack();
  double total = motion.data->path().totalLength();
  std::int32_t count = track.count();
  for (std::int32_t i = 0; i < count; ++i) {
    const Vec3d& key = track.value(i);
    int frame = frames.keyFrame(track.time(i));
    double distance = key.x * total;
    double arriving = key.y;
    double leaving = key.z;
    if (arriving == kAutomatic && leaving == kAutomatic) {
      out_.print("\t\t%3d %5.0lf -1\n", frame, distance);
    } else if (arriving != leaving && i != 0 && i != count - 1) {
      out_.print("\t\t%3d %5.0lf 1 %5.4lf %5.4lf\n", frame, distance, arriving == kAutomatic ? -1.0 : arriving,
                 leaving == kAutomatic ? -1.0 : leaving);
    } else {
      out_.print("\t\t%3d %5.0lf 0 %5.4lf\n", frame, distance, i == 0 ? leaving : arriving);
    }
  }
}

void MotionFileWriter::writeCameraBlocks() {
  Motion& target = *camera_.target;
  out_.print("Motion: 0\n");
  out_.print("\tMechanic: CAMERA\n");
  out_.print("\tBezier:\n");
  if (camera_.data) {
    writePolygon(camera_);
    out_.print("\tPosition:\n");
    writePositionEntries(camera_, camera_);
  } else {
    out_.print(fmt::kPathPoint, camera_.position.x, camera_.position.y, camera_.position.z);
  }
  out_.print("Motion: 0\n");
  out_.print("\tMechanic: TARGET\n");
  out_.print("\tBezier:\n");
  if (target.data) {
    writePolygon(target);
    out_.print("\tPosition:\n");
    // The target's keys are written in the camera's frames.
    writePositionEntries(target, camera_);
  } else {
    out_.print(fmt::kPathPoint, target.position.x, target.position.y, target.position.z);
  }
}

void MotionFileWriter::writeObjectBlock(Motion& o) {
  out_.print("Motion: 0\n");
  out_.print(fmt::kObjectMechanic, o.mecha ? relativePath(*o.mecha).c_str() : "NONE");
  out_.print("\tFrame: %d %d\n", o.firstFrame, o.lastFrame);
  if (!o.data) {
    out_.print("\tBezier:\n");
    out_.print(fmt::kPathPoint, o.position.x, o.position.y, o.position.z);
    out_.print("\tPosition:\n");
    out_.print("\tDirection:\n");
    out_.print("\t\t%3d ( %5.0lf %5.0lf %5.0lf ) 0\n", o.firstFrame, degrees(o.direction.x), degrees(o.direction.y),
               degrees(o.direction.z));
    out_.print("\tScale:\n");
    out_.print("\t\t%3d ( %5.3lf %5.3lf %5.3lf )\n", o.firstFrame, o.scale.x, o.scale.y, o.scale.z);
    if (hasUnits(o)) {
      out_.print("\tParameter:\n");
      out_.print("\t\t%3d ", o.firstFrame);
      o.parameter.write(out_);
    }
    return;
  }

  out_.print("\tBezier:\n");
  writePolygon(o);
  out_.print("\tPosition:\n");
  writePositionEntries(o, o);

  out_.print("\tDirection:\n");
  const KeyVector& directions = o.data->directionTrack();
  for (std::int32_t i = 0; i < directions.count(); ++i) {
    const Vec3d& angles = directions.value(i);
    out_.print("\t\t%3d ( %5.0lf %5.0lf %5.0lf ) 0", o.keyFrame(directions.time(i)), degrees(angles.x),
               degrees(angles.y), degrees(angles.z));
    if (directions.hasModes() && directions.mode(i) == MotionData::kForward) out_.print(" Forward");
    out_.print("\n");
  }

  out_.print("\tScale:\n");
  const KeyVector& scales = o.data->scaleTrack();
  for (std::int32_t i = 0; i < scales.count(); ++i) {
    const Vec3d& value = scales.value(i);
    out_.print("\t\t%3d ( %5.3lf %5.3lf %5.3lf )\n", o.keyFrame(scales.time(i)), value.x, value.y, value.z);
  }

  const KeyParameter& parameters = o.data->parameterTrack();
  if (!hasUnits(o) || parameters.count() < 1) return;
  // Every key is written with the mecha's own counts: its entries over a
  // zeroed default parameter.
  Parameter layout = o.mecha->defaultParameter();
  for (int i = 0; i < layout.count; ++i) layout.entries[i] = Vec3d();
  out_.print("\tParameter:\n");
  for (std::int32_t k = 0; k < parameters.count(); ++k) {
    out_.print("\t\t%3d ", o.keyFrame(parameters.time(k)));
    const Parameter& key = parameters.value(k);
    int shared = std::min(layout.count, key.count);
    for (int i = 0; i < shared; ++i) layout.entries[i] = key.entries[i];
    for (int i = shared; i < layout.count; ++i) layout.entries[i] = Vec3d();
    layout.write(out_);
  }
}

void MotionFileWriter::writeHeader() {
  out_.print(platform::sjis(fmt::kHeaderStart), 1, count_);

  out_.print("Mechanic:\n");
  for (const Mechanic* mecha : scene_.mechanicList()) {
    std::string line = platform::cutText(withoutExtension(relativePath(*mecha)), kMechanicListLineLength);
    out_.print(fmt::kMechanicListEntry, line.c_str());
  }

  out_.print("Light: ( %4.0lf %4.0lf %4.0lf )\n", light_.x, light_.y, light_.z);
  scene_.viewSettings.writeBlock(out_);
  writeCameraBlocks();
  for (Motion* o = objects_; o != nullptr; o = o->next) {
    if (!isCameraOrTarget(o)) writeObjectBlock(*o);
  }
  out_.print(fmt::kHeaderEnd);
}

// The rows of the body's tables, in the file's formats.
constexpr StaticRowFormat<fmt::kCameraRow> kCameraRow;
constexpr StaticRowFormat<fmt::kMotionRow> kMotionRow;
constexpr StaticRowFormat<fmt::kPositionEntry> kPositionEntry;
constexpr StaticRowFormat<fmt::kRotationEntry> kRotationEntry;
constexpr StaticRowFormat<"fram\n{\n\tlight pal( rgb ( 1.00 1.00 1.00 ) %4.0lf %4.0lf %4.0lf)\n"> kFrameLight;
constexpr StaticRowFormat<
    "\t{\tmov ( %5.0lf %5.0lf %5.0lf ) rotz( %7.3lf ) roty( %7.3lf ) rotx( %7.3lf ) eye deg ( %d ) }\n">
    kFrameCamera;
constexpr StaticRowFormat<
    "\t{\tmov ( %8.1lf %8.1lf %8.1lf ) rotz( %7.3lf ) roty( %7.3lf ) rotx( %7.3lf ) scal ( %5.3lf %5.3lf %5.3lf "
    ") obj %8s }\n">
    kFrameObject;
constexpr StaticRowFormat<"}\n"> kFrameEnd;

// A row of a parameter table: the pose's entries in the mecha's layout.
void appendParameterRow(BlockText& text, const Parameter& pose, const Parameter& layout) {
  for (int i = 0; i < layout.count; ++i) {
    if (i < layout.positionCount) {
      if (i < pose.positionCount && i < pose.count) {
        const Vec3d& entry = pose.entries[i];
        kPositionEntry.append(text, entry.x, entry.y, entry.z);
      } else {
        text.append(fmt::kAbsentEntry);
      }
    } else if (i < pose.count) {
      const Vec3d& entry = pose.entries[i];
      kRotationEntry.append(text, degrees(entry.z), degrees(entry.y), degrees(entry.x));
    } else {
      text.append(fmt::kAbsentEntry);
    }
    if (i + 1 < layout.count) text.append(fmt::kRowSeparator);
  }
}

void MotionFileWriter::writeCameraFrameBlock() {
  Motion& target = *camera_.target;
  bool cameraMoves = pathMoves(camera_);
  bool targetMoves = pathMoves(target);
  if (cameraMoves || targetMoves) out_.print(fmt::kMotionIndex, 1);
  if (cameraMoves) {
    out_.print(fmt::kMoveFromTable, 0, 0, 0);
  } else {
    out_.print(fmt::kMoveFixed, camera_.position.x, camera_.position.y, camera_.position.z);
  }
  out_.print(fmt::kCameraEye, roundedDegrees(camera_.eyeAngle));
  if (targetMoves) {
    out_.print(fmt::kTargetFromTable, 0, 0, 0);
  } else {
    out_.print(fmt::kTargetFixed, target.position.x, target.position.y,
               target.position.z);
  }
}

void MotionFileWriter::writeObjectFrameBlock(Motion& o, int k) {
  bool moves = pathMoves(o);
  bool turns = o.data != nullptr;
  bool scales = scaleChanges(o);
  // The guard's end is one past the last frame, which may pass the 32-bit range.
  printWide(out_, fmt::kObjectGuard, o.firstFrame, static_cast<long long>(o.lastFrame) + 1);
  if (moves || turns || scales) out_.print(fmt::kMotionIndex, o.firstFrame);
  if (hasUnits(o) && o.data) {
    out_.print(fmt::kParameterIndex, o.firstFrame, 3 * o.mecha->defaultParameter().count);
  }
  if (moves) {
    out_.print(fmt::kMoveFromTable, k, k, k);
  } else {
    out_.print(fmt::kMoveFixed, o.position.x, o.position.y, o.position.z);
  }
  if (turns) {
    out_.print(fmt::kTurnFromTable, k, k, k);
  } else if (o.direction.x != 0.0 || o.direction.y != 0.0 || o.direction.z != 0.0) {
    out_.print(fmt::kTurnFixed, degrees(o.direction.z), degrees(o.direction.y),
               degrees(o.direction.x));
  }
  if (scales) {
    out_.print(fmt::kScaleFromTable, k, k, k);
  } else if (o.scale.x != 1.0 || o.scale.y != 1.0 || o.scale.z != 1.0) {
    out_.print(fmt::kScaleFixed, o.scale.x, o.scale.y, o.scale.z);
  }
  std::string name = o.objectName();
  if (hasUnits(o)) {
    if (o.data) {
      out_.print(fmt::kUnitsMoving, name.c_str(), k);
    } else {
      out_.print(fmt::kUnitsStill, name.c_str(), k);
    }
  } else {
    out_.print(fmt::kObjectCall, name.c_str());
  }
}

void MotionFileWriter::addTable(TableKind kind, const ObjectRows* object, long long first, long long last,
                                long long framesPerBlock) {
  bodyTables_.push_back({kind, object});
  frameTables_.push_back({first, last, framesPerBlock});
}

void MotionFileWriter::opening(std::size_t table) {
  const BodyTable& body = bodyTables_[table];
  const ObjectRows* o = body.object;
  switch (body.kind) {
    case TableKind::kCamera:
      out_.print(fmt::kCameraTable, 0);
      break;
    case TableKind::kMotion:
      out_.print(fmt::kMotionTable, o->name.c_str(), o->number);
      break;
    case TableKind::kParameter:
      out_.print(fmt::kParameterTable, o->number);
      if (!o->motion.data) {
        BlockText row;
        appendParameterRow(row, o->motion.parameter, o->layout);
        out_.writeBytes(row.view());
      }
      break;
    case TableKind::kFrames:
      break;
  }
}

void MotionFileWriter::closing(std::size_t table) {
  if (bodyTables_[table].kind != TableKind::kFrames) out_.print(fmt::kTableEnd);
}

// Rows of the camera's and of an object's motion table: a position, the
// direction in degrees (about z, y and x) and a third vector (the target's
// position, or the scale), a comma after every row but the table's last.
template <typename Format, typename Evaluate>
void appendTransformRows(BlockText& text, const Format& format, long long first, long long last,
                         long long lastFrame, Evaluate evaluate) {
  for (long long f = first; f <= last; ++f) {
    Vec3d position;
    Vec3d direction;
    Vec3d third;
    evaluate(f, position, direction, third);
    format.append(text, position.x, position.y, position.z, degrees(direction.z), degrees(direction.y),
                         degrees(direction.x), third.x, third.y, third.z);
    if (f < lastFrame) text.append(fmt::kRowSeparator);
    text.endRow();
  }
}

void MotionFileWriter::makeRows(const BodyTable& table, long long first, long long last, BlockText& text) const {
  const ObjectRows* o = table.object;
  switch (table.kind) {
    case TableKind::kCamera:
      appendTransformRows(text, kCameraRow, first, last, camera_.lastFrame,
                          [this](long long f, Vec3d& position, Vec3d& direction, Vec3d& target) {
                            cameraRows_->at(f, position, direction, target);
                          });
      return;
    case TableKind::kMotion:
      appendTransformRows(text, kMotionRow, first, last, o->motion.lastFrame,
                          [o](long long f, Vec3d& position, Vec3d& direction, Vec3d& scale) {
                            o->transformAt(f, position, direction, scale);
                          });
      return;
    case TableKind::kParameter: {
      Parameter blend;
      for (long long f = first; f <= last; ++f) {
        const Parameter* pose = o->sampler()->parameterAt(o->motion.pathTime(static_cast<std::int32_t>(f)), blend);
        // An empty track leaves the parameter the motion has.
        if (pose == nullptr) pose = &o->motion.parameter;
        text.append(fmt::kParameterRowStart);
        appendParameterRow(text, *pose, o->layout);
        if (f < o->motion.lastFrame) text.append(fmt::kRowSeparator);
        text.endRow();
      }
      return;
    }
    case TableKind::kFrames: {
      const int eye = roundedDegrees(camera_.eyeAngle);
      for (long long f = first; f <= last; ++f) {
        kFrameLight.append(text, light_.x, light_.y, light_.z);
        Vec3d position;
        Vec3d direction;
        Vec3d target;
        cameraRows_->at(f, position, direction, target);
        kFrameCamera.append(text, position.x, position.y, position.z, degrees(direction.z), degrees(direction.y),
                                   degrees(direction.x), eye);
        for (const ObjectRows& object : objectRows_) {
          const Motion& motion = object.motion;
          if (!motion.mecha || f < motion.firstFrame || f > motion.lastFrame) continue;
          Vec3d scale;
          object.transformAt(f, position, direction, scale);
          kFrameObject.append(text, position.x, position.y, position.z, degrees(direction.z), degrees(direction.y),
                                     degrees(direction.x), scale.x, scale.y, scale.z, object.name.c_str());
        }
        kFrameEnd.append(text);
        text.endRow();
      }
      return;
    }
  }
}

FrameTablesWritten MotionFileWriter::writeTables(const FrameBlockMakers& makers) {
  if (progress_ != nullptr) {
    long long rows = 0;
    for (const FrameTable& table : frameTables_) rows += std::max(table.last - table.first + 1, 0LL);
    progress_->written.store(0, std::memory_order_relaxed);
    progress_->rows.store(rows, std::memory_order_relaxed);
  }
  return writeFrameTables(
      frameTables_,
      [this](std::size_t table, long long first, long long last, BlockText& text) {
        makeRows(bodyTables_[table], first, last, text);
      },
      *this, makers);
}

void MotionFileWriter::writeIncludes() {
  // One line per mecha file with units.
  for (Motion* o = objects_; o != nullptr; o = o->next) {
    if (isCameraOrTarget(o) || !hasUnits(*o)) continue;
    bool included = false;
    for (Motion* earlier = objects_; earlier != o; earlier = earlier->next) {
      if (isCameraOrTarget(earlier) || !earlier->mecha) continue;
      if (platform::equalsIgnoreCase(earlier->mecha->fileName(), o->mecha->fileName())) included = true;
    }
    if (!included) out_.print(fmt::kInclude, relativePath(*o->mecha).c_str());
  }
}

void MotionFileWriter::starting() {
  writeHeader();
  if (arrayBody_) writeIncludes();
}

FrameTablesWritten MotionFileWriter::writeArrayBody(const FrameBlockMakers& makers) {
  arrayBody_ = true;
  // Every table planned and every path measured before any row is made.
  cameraRows_.emplace(camera_);
  int k = 0;
  for (Motion* o = objects_; o != nullptr; o = o->next) {
    if (o != &camera_) objectRows_.emplace_back(*o, ++k).measurePath();
  }
  if (camera_.data || camera_.target->data) {
    addTable(TableKind::kCamera, nullptr, camera_.firstFrame, camera_.lastFrame, kRowsPerBlock);
  }
  for (const ObjectRows& o : objectRows_) {
    long long first = o.motion.firstFrame;
    long long last = o.motion.lastFrame;
    if (o.motion.data) addTable(TableKind::kMotion, &o, first, last, kRowsPerBlock);
    if (!hasUnits(o.motion)) continue;
    // Without data there is one row, written with the opening.
    if (o.motion.data) {
      addTable(TableKind::kParameter, &o, first, last, kRowsPerBlock);
    } else {
      addTable(TableKind::kParameter, &o, 0, -1, 1);
    }
  }
  FrameTablesWritten written = writeTables(makers);
  // The blocks below read the motions as the last rows left them.
  evaluateLastFrames(written);
  if (out_.failed() || written.failure) return written;

  out_.print(fmt::kFrameLoop, 1, count_, light_.x, light_.y, light_.z);
  writeCameraFrameBlock();
  k = 0;
  for (Motion* o = objects_; o != nullptr; o = o->next) {
    if (o == &camera_) continue;
    writeObjectFrameBlock(*o, ++k);
  }
  out_.print(fmt::kBodyEnd);
  return written;
}

FrameTablesWritten MotionFileWriter::writeFrameByFrameBody(const FrameBlockMakers& makers) {
  cameraRows_.emplace(camera_);
  int k = 0;
  for (Motion* o = objects_; o != nullptr; o = o->next) {
    if (o != &camera_) objectRows_.emplace_back(*o, ++k).measurePath();
  }
  // A frame holds a row for the camera and one for each object.
  addTable(TableKind::kFrames, nullptr, 1, count_, std::max<long long>(1, kRowsPerBlock / (k + 1)));
  FrameTablesWritten written = writeTables(makers);
  evaluateLastFrames(written);
  return written;
}

void MotionFileWriter::evaluateLastFrames(const FrameTablesWritten& written) {
  for (std::size_t t = 0; t < bodyTables_.size() && t <= written.table; ++t) {
    const FrameTable& frames = frameTables_[t];
    long long last = t < written.table ? frames.last : written.frame;
    if (last < frames.first) continue;
    const BodyTable& table = bodyTables_[t];
    if (table.kind != TableKind::kFrames) {
      Motion& motion = table.object != nullptr ? table.object->motion : camera_;
      motion.evaluate(static_cast<std::int32_t>(last));
      continue;
    }
    // Frame by frame each object is last evaluated at its last frame up to
    // there, and the camera (with its target) there, where no object passes.
    for (const ObjectRows& object : objectRows_) {
      Motion& motion = object.motion;
      long long at = std::min<long long>(motion.lastFrame, last);
      if (motion.mecha && at >= std::max(motion.firstFrame, 1)) motion.evaluate(static_cast<std::int32_t>(at));
    }
    camera_.evaluate(static_cast<std::int32_t>(last));
  }
}

// The array body is for mecha and motion files the L2 tools index by frame.
bool wantsArrayBody(std::string_view fileName) {
  if (fileName.size() <= 4 || fileName[fileName.size() - 4] != '.') return false;
  std::string_view extension = fileName.substr(fileName.size() - 3);
  return platform::equalsIgnoreCase(extension, "FSC") || platform::equalsIgnoreCase(extension, "L2M");
}

long long framesOf(const Motion& motion) { return static_cast<long long>(motion.lastFrame) - motion.firstFrame + 1; }

// The frames of the longest frame loop the body would run: the frames written
// out, or the longest table.
long long longestRange(Motion* objects, const CameraMotion& camera, bool arrayBody) {
  if (!arrayBody) {
    long long count = camera.lastFrame;
    for (const Motion* o = objects; o != nullptr; o = o->next) count = std::max<long long>(count, o->lastFrame);
    return count;
  }
  long long longest = 0;
  if (camera.data || camera.target->data) longest = framesOf(camera);
  for (const Motion* o = objects; o != nullptr; o = o->next) {
    if (o != &camera && o->data) longest = std::max(longest, framesOf(*o));
  }
  return longest;
}

// Numbers the body would write: the tables' rows, or every frame written out,
// counted as the body loops run; the count stops once it passes
// kMaxWrittenValues. Expects ranges within kMaxWrittenFrames.
long long bodyValues(Motion* objects, const CameraMotion& camera, bool arrayBody) {
  long long values = 0;
  if (!arrayBody) {
    long long count = camera.lastFrame;
    for (const Motion* o = objects; o != nullptr; o = o->next) count = std::max<long long>(count, o->lastFrame);
    values = 10 * std::max(count, 0LL);  // the light and the camera of each frame
    for (const Motion* o = objects; o != nullptr && values <= kMaxWrittenValues; o = o->next) {
      if (o == &camera || !o->mecha) continue;
      long long first = std::max<long long>(o->firstFrame, 1);
      long long last = std::min<long long>(o->lastFrame, count);
      if (last >= first) values += 9 * (last - first + 1);
    }
    return values;
  }
  if (camera.data || camera.target->data) values = 9 * framesOf(camera);
  for (const Motion* o = objects; o != nullptr && values <= kMaxWrittenValues; o = o->next) {
    if (o == &camera) continue;
    if (o->data) values += 9 * framesOf(*o);
    if (hasUnits(*o)) values += 3LL * o->mecha->defaultParameter().count * (o->data ? framesOf(*o) : 1);
  }
  return values;
}

// Whether every name the file would carry is isWritableName.
bool namesWritable(const Motion* objects, const ConversionSettings& settings) {
  for (const Motion* o = objects; o != nullptr; o = o->next) {
    if (!o->mecha) continue;
    if (!isWritableName(relativePath(*o->mecha, settings)) || !isWritableName(o->mecha->name())) return false;
  }
  return true;
}

// The error number of what a block's maker threw: the rows' makers only
// allocate, so it is running out of memory; anything else still ends the
// write with a reason.
int errorNumberOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  } catch (const std::length_error&) {
    return ENOMEM;
  } catch (...) {
    return ECANCELED;
  }
}

MotionWriteResult failure(int errorNumber) { return MotionWriteFailure(errorNumber); }

}  // namespace

MotionWriteResult MotionWriteFailure(int errorNumber) {
  // A failure always carries an error: a result of 0 would read as written.
  if (errorNumber == 0) errorNumber = EIO;
  std::string reason = platform::errorText(errorNumber);
  return {errorNumber,
          platform::formatText(platform::trSjis("Could not save the motion file : %s"), reason.c_str())};
}

MotionWriteResult MotionFramesRefused(long long frames) {
  MotionWriteResult refused;
  refused.errorNumber = EFBIG;
  refused.frames = frames;
  refused.error = platform::formatText(
      platform::trSjis("Could not save the motion file : %lld frames are more than the limit of %lld"), frames,
      kMaxWrittenFrames);
  return refused;
}

bool isWritableName(std::string_view name) {
  for (char ch : name) {
    unsigned char byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F || byte == '"') return false;
  }
  return true;
}

int motionWriterThreads() {
  if (const char* text = std::getenv("LADDER_THREADS"); text != nullptr && *text != '\0') {
    char* end = nullptr;
    long threads = std::strtol(text, &end, 10);
    if (*end == '\0' && threads > 0) return static_cast<int>(std::min<long>(threads, kMaxWriterThreads));
  }
  unsigned processors = std::thread::hardware_concurrency();
  return std::clamp<int>(static_cast<int>(processors), 1, kDefaultWriterThreads);
}

namespace {

// The checks made before anything is written: EINVAL or EFBIG, else nothing.
std::optional<MotionWriteResult> refusal(Scene& scene, const ConversionSettings& settings, bool arrayBody) {
  if (!namesWritable(scene.objects(), settings)) return failure(EINVAL);
  if (const long long frames = longestRange(scene.objects(), scene.camera(), arrayBody); frames > kMaxWrittenFrames)
    return MotionFramesRefused(frames);
  if (bodyValues(scene.objects(), scene.camera(), arrayBody) > kMaxWrittenValues) return failure(EFBIG);
  return std::nullopt;
}

// The header and body into out, which is open; the write's result.
MotionWriteResult writeOpened(TextWriter& out, Scene& scene, const ConversionSettings& settings, bool arrayBody,
                              const MotionWriteOptions& options) {
  FrameBlockMakers makers;
  makers.threads = options.threads > 0 ? std::min(options.threads, kMaxWriterThreads) : motionWriterThreads();
  makers.pool = options.pool;
  if (options.probe != nullptr) makers.failAtBlock = options.probe->failAtBlock;
  MotionFileWriter writer(out, scene, settings, options.progress);
  // The header comes with the body's tables. After a failed write the body
  // makes no rows, but leaves the motions as a whole one would.
  FrameTablesWritten body = arrayBody ? writer.writeArrayBody(makers) : writer.writeFrameByFrameBody(makers);
  if (options.probe != nullptr) options.probe->helpers = body.helpers;
  if (out.failed() || body.failure) return failure(out.failed() ? out.errorNumber() : errorNumberOf(body.failure));
  return {};
}

}  // namespace

MotionWriteResult WriteMotionFile(Scene& scene, const ConversionSettings& settings, std::string_view fileName,
                                  const MotionWriteOptions& options) {
  const bool arrayBody = wantsArrayBody(fileName);
  if (std::optional<MotionWriteResult> refused = refusal(scene, settings, arrayBody)) return *refused;
  TextWriter out;
  if (!out.open(fileName, TextWriter::Link::kReplace, options.listings)) return failure(out.errorNumber());
  MotionWriteResult written = writeOpened(out, scene, settings, arrayBody, options);
  if (!written) {
    out.abandon();
    return written;
  }
  if (!out.commit()) return failure(out.errorNumber());
  return {};
}

MotionWriteResult WriteMotionInto(TextWriter& out, Scene& scene, const ConversionSettings& settings,
                                  std::string_view fileName, const MotionWriteOptions& options) {
  const bool arrayBody = wantsArrayBody(fileName);
  if (std::optional<MotionWriteResult> refused = refusal(scene, settings, arrayBody)) return *refused;
  if (!out.isOpen() || out.failed()) return failure(out.errorNumber());
  return writeOpened(out, scene, settings, arrayBody, options);
}

MotionWriteResult MotionWriteRefusal(Scene& scene, const ConversionSettings& settings, std::string_view fileName) {
  return refusal(scene, settings, wantsArrayBody(fileName)).value_or(MotionWriteResult{});
}
