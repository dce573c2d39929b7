// Writing L2 motion files in the renderer's frame language.
#include "motionfile/motionwriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "config/settings.h"
#include "mecha/mechanic.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/sjis.h"

namespace {

using platform::TextWriter;
using Parameter = Motion::Parameter;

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

class MotionFileWriter {
 public:
  MotionFileWriter(TextWriter& out, Scene& scene, const ConversionSettings& settings)
      : out_(out),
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
  void writeArrayBody();
  void writeFrameByFrameBody();

 private:
  bool isCameraOrTarget(const Motion* motion) const { return motion == &camera_ || motion == camera_.target; }
  std::string relativePath(const Mechanic& mecha) const { return ::relativePath(mecha, settings_); }

  void writePolygon(const Motion& motion);
  void writePositionEntries(const Motion& motion, const Motion& frames);
  void writeCameraBlocks();
  void writeObjectBlock(Motion& object);
  void writeParameterRow(const Motion& object, const Parameter& layout);
  void writeCameraFrameBlock();
  void writeObjectFrameBlock(Motion& object, int index);

  TextWriter& out_;
  Scene& scene_;
  const ConversionSettings& settings_;
  Motion* objects_;
  CameraMotion& camera_;
  Vec3d light_;  // x 100, as the file carries it
  int count_ = 0;
};

void MotionFileWriter::writePolygon(const Motion& motion) {
  const Bezier& path = motion.data->path();
  auto points = path.points();
  std::int32_t last = 3 * path.segmentCount();
  for (std::int32_t i = 0; i <= last; ++i) {
    out_.print("\t\t( %5.0lf %5.0lf %5.0lf )\n", points[i].x, points[i].y, points[i].z);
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
    out_.print("\t\t( %5.0lf %5.0lf %5.0lf )\n", camera_.position.x, camera_.position.y, camera_.position.z);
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
    out_.print("\t\t( %5.0lf %5.0lf %5.0lf )\n", target.position.x, target.position.y, target.position.z);
  }
}

void MotionFileWriter::writeObjectBlock(Motion& o) {
  out_.print("Motion: 0\n");
  out_.print("\tMechanic: %s\n", o.mecha ? relativePath(*o.mecha).c_str() : "NONE");
  out_.print("\tFrame: %d %d\n", o.firstFrame, o.lastFrame);
  if (!o.data) {
    out_.print("\tBezier:\n");
    out_.print("\t\t( %5.0lf %5.0lf %5.0lf )\n", o.position.x, o.position.y, o.position.z);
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
  out_.print(platform::sjis("/*\t\t\t\t\t\t\tZoetrix\n                                  Version 1.20γ(:\nFrame: %d %d\n"), 1,
             count_);

  out_.print("Mechanic:\n");
  for (const Mechanic* mecha : scene_.mechanicList()) {
    std::string line = platform::cutText(withoutExtension(relativePath(*mecha)), kMechanicListLineLength);
    out_.print("\t%s\n", line.c_str());
  }

  out_.print("Light: ( %4.0lf %4.0lf %4.0lf )\n", light_.x, light_.y, light_.z);
  scene_.viewSettings.writeBlock(out_);
  writeCameraBlocks();
  for (Motion* o = objects_; o != nullptr; o = o->next) {
    if (!isCameraOrTarget(o)) writeObjectBlock(*o);
  }
  out_.print(":)*/\n");
}

void MotionFileWriter::writeParameterRow(const Motion& o, const Parameter& layout) {
  const Parameter& pose = o.parameter;
  for (int i = 0; i < layout.count; ++i) {
    if (i < layout.positionCount) {
      if (i < pose.positionCount && i < pose.count) {
        const Vec3d& entry = pose.entries[i];
        out_.print("%5.0lf,%5.0lf,%5.0lf", entry.x, entry.y, entry.z);
      } else {
        out_.print("0,0,0");
      }
    } else if (i < pose.count) {
      const Vec3d& entry = pose.entries[i];
      out_.print("%7.3lf,%7.3lf,%7.3lf", degrees(entry.z), degrees(entry.y), degrees(entry.x));
    } else {
      out_.print("0,0,0");
    }
    if (i + 1 < layout.count) out_.print(",");
  }
}

void MotionFileWriter::writeCameraFrameBlock() {
  Motion& target = *camera_.target;
  bool cameraMoves = pathMoves(camera_);
  bool targetMoves = pathMoves(target);
  if (cameraMoves || targetMoves) out_.print("#do \\p = (fix((fno-%d))) * 9\\\n", 1);
  if (cameraMoves) {
    out_.print("\t{\tmov ( \\d%d[p+0], d%d[p+1], d%d[p+2]\\ )", 0, 0, 0);
  } else {
    out_.print("\t{\tmov ( %5.0lf %5.0lf %5.0lf )", camera_.position.x, camera_.position.y, camera_.position.z);
  }
  out_.print(" eye deg ( %d ) }\n", roundedDegrees(camera_.eyeAngle));
  if (targetMoves) {
    out_.print("\t{\tmov ( \\d%d[p+6], d%d[p+7], d%d[p+8]\\ ) target }\n", 0, 0, 0);
  } else {
    out_.print("\t{\tmov ( %5.0lf %5.0lf %5.0lf ) target }\n", target.position.x, target.position.y,
               target.position.z);
  }
}

void MotionFileWriter::writeObjectFrameBlock(Motion& o, int k) {
  bool moves = pathMoves(o);
  bool turns = o.data != nullptr;
  bool scales = scaleChanges(o);
  // The guard's end is one past the last frame, which may pass the 32-bit range.
  printWide(out_, "#if ( %d <= fno && fno < %d)\n", o.firstFrame, static_cast<long long>(o.lastFrame) + 1);
  if (moves || turns || scales) out_.print("#do \\p = (fix((fno-%d))) * 9\\\n", o.firstFrame);
  if (hasUnits(o) && o.data) {
    out_.print("#do \\q = (fix((fno-%d))) * %d\\\n", o.firstFrame, 3 * o.mecha->defaultParameter().count);
  }
  if (moves) {
    out_.print("\t{\tmov ( \\d%d[p+0], d%d[p+1], d%d[p+2]\\ )", k, k, k);
  } else {
    out_.print("\t{\tmov ( %5.0lf %5.0lf %5.0lf )", o.position.x, o.position.y, o.position.z);
  }
  if (turns) {
    out_.print("\n\t\trotz( \\d%d[p+3]\\ ) roty( \\d%d[p+4]\\ ) rotx( \\d%d[p+5]\\ )", k, k, k);
  } else if (o.direction.x != 0.0 || o.direction.y != 0.0 || o.direction.z != 0.0) {
    out_.print("\n\t\trotz( %7.3lf ) roty( %7.3lf ) rotx( %7.3lf )", degrees(o.direction.z), degrees(o.direction.y),
               degrees(o.direction.x));
  }
  if (scales) {
    out_.print("\n\t\tscal ( \\d%d[p+6], d%d[p+7], d%d[p+8]\\ )", k, k, k);
  } else if (o.scale.x != 1.0 || o.scale.y != 1.0 || o.scale.z != 1.0) {
    out_.print("\n\t\tscal ( %5.3lf %5.3lf %5.3lf )", o.scale.x, o.scale.y, o.scale.z);
  }
  std::string name = o.objectName();
  if (hasUnits(o)) {
    if (o.data) {
      out_.print("\n\t\t#do \\%8s(p%d[],q)\\ }\n#endif\n", name.c_str(), k);
    } else {
      out_.print("\n\t\t#do \\%8s(p%d[],0)\\ }\n#endif\n", name.c_str(), k);
    }
  } else {
    out_.print("\n\t\t obj %8s }\n#endif\n", name.c_str());
  }
}

void MotionFileWriter::writeArrayBody() {
  // Include lines: one per mecha file with units.
  for (Motion* o = objects_; o != nullptr; o = o->next) {
    if (isCameraOrTarget(o) || !hasUnits(*o)) continue;
    bool included = false;
    for (Motion* earlier = objects_; earlier != o; earlier = earlier->next) {
      if (isCameraOrTarget(earlier) || !earlier->mecha) continue;
      if (platform::equalsIgnoreCase(earlier->mecha->fileName(), o->mecha->fileName())) included = true;
    }
    if (!included) out_.print("#include \"%s\"\n", relativePath(*o->mecha).c_str());
  }

  Motion& target = *camera_.target;
  if (camera_.data || target.data) {
    out_.print("(: CAMERA :)\n#init \\d%d[]={", 0);
    for (long long f = camera_.firstFrame; f <= camera_.lastFrame && !out_.failed(); ++f) {
      camera_.evaluate(static_cast<std::int32_t>(f));
      out_.print("\n  %5.0lf,%5.0lf,%5.0lf,%7.3lf,%7.3lf,%7.3lf,%5.0lf,%5.0lf,%5.0lf", camera_.position.x,
                 camera_.position.y, camera_.position.z, degrees(camera_.direction.z), degrees(camera_.direction.y),
                 degrees(camera_.direction.x), target.position.x, target.position.y, target.position.z);
      if (f < camera_.lastFrame) out_.print(",");
    }
    out_.print("}\\\n");
  }

  int k = 0;
  for (Motion* o = objects_; o != nullptr; o = o->next) {
    if (o == &camera_) continue;
    ++k;
    std::string name = o->objectName();
    if (o->data) {
      out_.print("(: %s :)\n#init \\d%d[]={", name.c_str(), k);
      for (long long f = o->firstFrame; f <= o->lastFrame && !out_.failed(); ++f) {
        o->evaluate(static_cast<std::int32_t>(f));
        out_.print("\n  %5.0lf,%5.0lf,%5.0lf, %8.3lf,%7.3lf,%7.3lf, %5.3lf,%5.3lf,%5.3lf", o->position.x,
                   o->position.y, o->position.z, degrees(o->direction.z), degrees(o->direction.y),
                   degrees(o->direction.x), o->scale.x, o->scale.y, o->scale.z);
        if (f < o->lastFrame) out_.print(",");
      }
      out_.print("}\\\n");
    }
    if (hasUnits(*o)) {
      Parameter layout = o->mecha->defaultParameter();
      out_.print("#init \\p%d[]={", k);
      if (o->data) {
        for (long long f = o->firstFrame; f <= o->lastFrame && !out_.failed(); ++f) {
          o->evaluate(static_cast<std::int32_t>(f));
          out_.print("\n  ");
          writeParameterRow(*o, layout);
          if (f < o->lastFrame) out_.print(",");
        }
      } else {
        writeParameterRow(*o, layout);
      }
      out_.print("}\\\n");
    }
  }

  out_.print("#frame(fno, %d, %d)\nfram\n{\n\tlight pal( rgb ( 1.00 1.00 1.00 ) %4.0lf %4.0lf %4.0lf)\n", 1, count_,
             light_.x, light_.y, light_.z);
  writeCameraFrameBlock();
  k = 0;
  for (Motion* o = objects_; o != nullptr; o = o->next) {
    if (o == &camera_) continue;
    writeObjectFrameBlock(*o, ++k);
  }
  out_.print("}\n#endframe\n");
}

void MotionFileWriter::writeFrameByFrameBody() {
  int eye = roundedDegrees(camera_.eyeAngle);
  for (long long f = 1; f <= count_ && !out_.failed(); ++f) {
    std::int32_t frame = static_cast<std::int32_t>(f);
    out_.print("fram\n{\n\tlight pal( rgb ( 1.00 1.00 1.00 ) %4.0lf %4.0lf %4.0lf)\n", light_.x, light_.y, light_.z);
    camera_.evaluate(frame);
    out_.print("\t{\tmov ( %5.0lf %5.0lf %5.0lf ) rotz( %7.3lf ) roty( %7.3lf ) rotx( %7.3lf ) eye deg ( %d ) }\n",
               camera_.position.x, camera_.position.y, camera_.position.z, degrees(camera_.direction.z),
               degrees(camera_.direction.y), degrees(camera_.direction.x), eye);
    for (Motion* o = objects_; o != nullptr; o = o->next) {
      if (o == &camera_ || !o->mecha || frame < o->firstFrame || frame > o->lastFrame) continue;
      o->evaluate(frame);
      out_.print(
          "\t{\tmov ( %8.1lf %8.1lf %8.1lf ) rotz( %7.3lf ) roty( %7.3lf ) rotx( %7.3lf ) scal ( %5.3lf %5.3lf %5.3lf "
          ") obj %8s }\n",
          o->position.x, o->position.y, o->position.z, degrees(o->direction.z), degrees(o->direction.y),
          degrees(o->direction.x), o->scale.x, o->scale.y, o->scale.z, o->objectName().c_str());
    }
    out_.print("}\n");
  }
}

// The array body is for mecha and motion files the L2 tools index by frame.
bool wantsArrayBody(std::string_view fileName) {
  if (fileName.size() <= 4 || fileName[fileName.size() - 4] != '.') return false;
  std::string_view extension = fileName.substr(fileName.size() - 3);
  return platform::equalsIgnoreCase(extension, "FSC") || platform::equalsIgnoreCase(extension, "L2M");
}

long long framesOf(const Motion& motion) { return static_cast<long long>(motion.lastFrame) - motion.firstFrame + 1; }

// Whether every frame loop the body would run stays within kMaxWrittenFrames.
bool rangesWritable(Motion* objects, const CameraMotion& camera, bool arrayBody) {
  if (!arrayBody) {
    long long count = camera.lastFrame;
    for (const Motion* o = objects; o != nullptr; o = o->next) count = std::max<long long>(count, o->lastFrame);
    return count <= kMaxWrittenFrames;
  }
  if ((camera.data || camera.target->data) && framesOf(camera) > kMaxWrittenFrames) return false;
  for (const Motion* o = objects; o != nullptr; o = o->next) {
    if (o != &camera && o->data && framesOf(*o) > kMaxWrittenFrames) return false;
  }
  return true;
}

// Numbers the body would write: the tables' rows, or every frame written out,
// counted as the body loops run; the count stops once it passes
// kMaxWrittenValues. Expects ranges that rangesWritable accepted.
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

void reportFailure(int errorNumber) {
  std::string reason = platform::errorText(errorNumber);
  LastWriteError() =
      platform::formatText(platform::sjis("モーションファイルの保存に失敗しました : %s"), reason.c_str());
}

}  // namespace

bool isWritableName(std::string_view name) {
  for (char ch : name) {
    unsigned char byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F || byte == '"') return false;
  }
  return true;
}

std::string& LastWriteError() {
  static std::string text;
  return text;
}

bool WriteMotionFile(Scene& scene, const ConversionSettings& settings, std::string_view fileName) {
  LastWriteError().clear();
  if (!namesWritable(scene.objects(), settings)) {
    reportFailure(EINVAL);
    return false;
  }
  const bool arrayBody = wantsArrayBody(fileName);
  if (!rangesWritable(scene.objects(), scene.camera(), arrayBody) ||
      bodyValues(scene.objects(), scene.camera(), arrayBody) > kMaxWrittenValues) {
    reportFailure(EFBIG);
    return false;
  }
  TextWriter out;
  if (!out.open(fileName)) {
    reportFailure(out.errorNumber());
    return false;
  }
  MotionFileWriter writer(out, scene, settings);
  writer.writeHeader();
  if (arrayBody) {
    writer.writeArrayBody();
  } else {
    writer.writeFrameByFrameBody();
  }
  if (out.failed()) {
    int errorNumber = out.errorNumber();
    out.abandon();
    reportFailure(errorNumber);
    return false;
  }
  if (!out.commit()) {
    reportFailure(out.errorNumber());
    return false;
  }
  return true;
}
