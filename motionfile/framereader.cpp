// Reading the header comment of an L1 frame file into motions, the camera, the
// light and the view settings.
#include "motionfile/framereader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "config/numbers.h"
#include "config/settings.h"
#include "mecha/mechanic.h"
#include "mecha/modelmemory.h"
#include "mecha/modelstore.h"
#include "platform/sjis.h"
#include "text/triple.h"

namespace {

// A list's keys are set in the order of their frames: a list written out of
// order would otherwise have each key move every key after it in its track,
// which makes reading it quadratic. Keys at different frames do not depend on
// each other and those at one frame keep the file's order, so the track comes
// out as when each key is set as it is read. The keys are used up.
template <typename Key, typename Set>
void setInFrameOrder(std::vector<Key>& keys, const Set& set) {
  const auto byFrame = [](const Key& a, const Key& b) { return a.frame < b.frame; };
  if (!std::is_sorted(keys.begin(), keys.end(), byFrame)) std::stable_sort(keys.begin(), keys.end(), byFrame);
  for (const Key& key : keys) set(key);
  keys.clear();
}

constexpr double kRadiansPerDegree = 0.017453292519943295;

// The light when the header gives none: (-3, -2, -4) / sqrt(29).
const Vec3d kDefaultLight = Vec3d{-3.0, -2.0, -4.0} / std::sqrt(29.0);

// The two lines before "Frame:" are skipped; a longer line is consumed whole.
constexpr std::size_t kSkippedLineCapacity = 256;
// One byte more than the longest name kept, so that a longer one is noticed.
constexpr std::size_t kMechaNameCapacity = kMechaNameLength + 6;

bool is(const char* token, std::string_view keyword) { return platform::equalsIgnoreCase(token, keyword); }

// A token that may continue a position entry: a number or a lone "-".
bool continuesEntry(int length, const char* token) { return length > 0 && (isDigit(token[0]) || token[0] == '-'); }

// Parts of a mecha, those of its units (at every level) included.
long long partsWithin(const Mechanic& mecha) {
  long long parts = 0;
  for (const Parts* part = mecha.parts().first(); part != nullptr; part = part->next) {
    ++parts;
    if (part->shape() != nullptr && part->shape()->isMechanic()) {
      parts += partsWithin(static_cast<const Mechanic&>(*part->shape()));
    }
  }
  return parts;
}

// Reads motion blocks from one frame file.
class FrameFileReader {
 public:
  FrameFileReader(TokenReader& reader, const Path& mechaPath, ModelStore& store)
      : reader_(reader), mechaPath_(mechaPath), store_(store) {}

  bool readHeader(Vec3d& light, ScreenInfo& viewSettings);
  // The motion of the block at the current token, or none when there is none
  // (the current token is no "Motion:", or the block is malformed).
  Ref<Motion> readMotionBlock();

  std::int32_t lastFrame() const { return lastFrame_; }
  // Whether the mecha copies made so far pass kMaxSceneVertices, or what was
  // built passed the model's memory budget.
  bool tooLarge() const { return copiedVertices_ > kMaxSceneVertices || store_.memory.refused() || parameterRefused_; }
  bool parameterRefused() const { return parameterRefused_; }

 private:
  int next() {
    length_ = reader_.nextToken(token_, sizeof token_);
    return length_;
  }
  Ref<Mechanic> mechaOfName(const char* name, std::size_t length);
  void readPositionList(Motion& motion);
  void readDirectionList(Motion& motion);
  void readScaleList(Motion& motion);
  void readParameterList(Motion& motion);

  TokenReader& reader_;
  const Path& mechaPath_;
  ModelStore& store_;
  char token_[kFrameTokenCapacity] = {};
  int length_ = 0;
  std::int32_t firstFrame_ = 0;
  std::int32_t lastFrame_ = 0;
  long long copiedVertices_ = 0;
  bool parameterRefused_ = false;
};

bool FrameFileReader::readHeader(Vec3d& light, ScreenInfo& viewSettings) {
  char line[kSkippedLineCapacity];
  reader_.readLine(line, sizeof line);
  reader_.readLine(line, sizeof line);

  next();
  if (!is(token_, "Frame:")) return false;
  next();
  firstFrame_ = leadingInteger(token_);
  next();
  lastFrame_ = leadingInteger(token_);
  if (firstFrame_ < 0 || lastFrame_ < firstFrame_) return false;

  light = kDefaultLight;
  next();
  for (;;) {
    if (length_ == 0) return false;
    if (is(token_, "Motion:")) return true;
    if (is(token_, "Light:")) {
      next();
      if (is(token_, "(")) {
        Vec3d direction = readVector(reader_, token_, sizeof token_);
        // Only a vector of no length at all keeps the light as it is; hypot
        // neither overflows nor underflows on the way.
        double size = std::hypot(direction.x, direction.y, direction.z);
        if (size != 0.0) light = direction / size;
      }
      next();
      continue;
    }
    if (viewSettings.readBlock(reader_, token_, sizeof token_)) {
      length_ = static_cast<int>(std::strlen(token_));
      continue;
    }
    next();
  }
}

Ref<Mechanic> FrameFileReader::mechaOfName(const char* name, std::size_t length) {
  if (length == 0 || length > kMechaNameLength) return nullptr;
  std::string_view text(name, length);
  if (is(name, "CAMERA") || is(name, "NONE") || is(name, "TARGET") || is(name, platform::sjis("なし"))) {
    return nullptr;
  }
  Ref<Mechanic> shared = loadMecha(text, mechaPath_, store_);
  if (!shared) return nullptr;
  copiedVertices_ += 1 + shared->wireframe().vertexCount() + partsWithin(*shared);
  if (tooLarge() || !store_.memory.take(shared->copyBytes())) return nullptr;
  return Mechanic::copyOf(*shared);
}

Ref<Motion> FrameFileReader::readMotionBlock() {
  if (!is(token_, "Motion:")) return nullptr;
  next();  // the block's number
  next();
  if (!is(token_, "Mechanic:")) return nullptr;
  char name[kMechaNameCapacity];
  std::size_t nameLength = static_cast<std::size_t>(reader_.nextToken(name, sizeof name));
  next();
  Ref<Mechanic> mecha = mechaOfName(name, nameLength);

  std::int32_t first = firstFrame_;
  std::int32_t last = lastFrame_;
  if (is(token_, "Frame:")) {
    next();
    first = leadingInteger(token_);
    next();
    last = leadingInteger(token_);
    if (first < 0 || last < first) return nullptr;
    next();
  }

  if (!is(token_, "Bezier:")) return nullptr;
  next();
  if (!is(token_, "(")) return nullptr;
  Vec3d start = readVector(reader_, token_, sizeof token_);
  auto path = std::make_unique<Bezier>(start);
  next();
  // Groups of three points; a group cut short adds nothing and its stray
  // token stays current.
  while (is(token_, "(")) {
    Vec3d leave = readVector(reader_, token_, sizeof token_);
    next();
    if (!is(token_, "(")) break;
    Vec3d arrive = readVector(reader_, token_, sizeof token_);
    next();
    if (!is(token_, "(")) break;
    Vec3d anchor = readVector(reader_, token_, sizeof token_);
    path->appendSegment(leave, arrive, anchor);
    if (next() == 0) break;
  }

  std::int32_t segments = path->segmentCount();
  auto points = path->points();
  if (segments >= 1) {
    // The handle leaving the last anchor mirrors the one arriving there.
    points[3 * segments + 1] = 2.0 * points[3 * segments] - points[3 * segments - 1];
  } else {
    points[1] = points[0];
  }
  path->computeLengths();

  Ref<Motion> motion;
  if (segments >= 1) {
    motion = makeRef<Motion>(std::move(mecha), first, last, std::move(path));
  } else {
    motion = makeRef<Motion>(std::move(mecha), first, last, nullptr);
    motion->position = start;
  }

  // The motion is evaluated once its keys are all set, not after each.
  motion->beginKeys();
  if (is(token_, "Position:")) readPositionList(*motion);
  if (is(token_, "Direction:")) readDirectionList(*motion);
  if (is(token_, "Scale:")) readScaleList(*motion);
  if (is(token_, "Parameter:")) readParameterList(*motion);
  motion->endKeys();
  return motion;
}

void FrameFileReader::readPositionList(Motion& motion) {
  next();
  double pathLength = motion.data ? motion.data->path().totalLength() : 0.0;
  if (pathLength == 0.0) pathLength = 1.0;
  struct Key {
    std::int32_t frame;
    double fraction;
    double arriving;
    double leaving;
  };
  std::vector<Key> keys;
  const auto set = [&motion](const Key& key) {
    motion.setPositionKey(key.frame, key.fraction, key.arriving, key.leaving);
  };
  while (isDigit(token_[0])) {
    std::int32_t frame = leadingInteger(token_);
    if (!continuesEntry(next(), token_)) break;
    double distance = decimalReal(token_).value_or(0.0);
    if (!continuesEntry(next(), token_)) break;
    std::int32_t mode = leadingInteger(token_);
    if (!continuesEntry(next(), token_)) break;

    double arriving = kAutomatic;
    double leaving = kAutomatic;
    if (mode == 0) {
      // One coefficient for both sides.
      arriving = leaving = decimalReal(token_).value_or(0.0);
      if (next() == 0) break;
    } else if (mode > 0) {
      // Two coefficients; here alone -1 means automatic.
      arriving = decimalReal(token_).value_or(0.0);
      if (next() == 0) break;
      leaving = decimalReal(token_).value_or(0.0);
      if (next() == 0) break;
      if (arriving == -1.0) arriving = kAutomatic;
      if (leaving == -1.0) leaving = kAutomatic;
    }
    // A negative mode: both automatic, and the token read stays current.
    const Key key{frame, distance / pathLength, arriving, leaving};
    if (key.fraction == kNotGiven) {
      // A place not given is taken from the keys set before it: those come first.
      setInFrameOrder(keys, set);
      set(key);
    } else {
      keys.push_back(key);
    }
  }
  setInFrameOrder(keys, set);
}

void FrameFileReader::readDirectionList(Motion& motion) {
  next();
  while (isDigit(token_[0])) {
    std::int32_t frame = leadingInteger(token_);
    next();
    if (!is(token_, "(")) break;
    Vec3d angles = readVector(reader_, token_, sizeof token_);
    // A number that is read past and not used.
    if (next() == 0 || !isDigit(token_[0])) break;
    if (next() == 0) break;
    std::int32_t mode = MotionData::kFixed;
    if (is(token_, "Forward")) {
      mode = MotionData::kForward;
      if (next() == 0) break;
    }
    motion.setDirectionKey(frame, angles * kRadiansPerDegree, mode);
  }
  if (motion.data) motion.data->propagateDirections();
}

void FrameFileReader::readScaleList(Motion& motion) {
  next();
  struct Key {
    std::int32_t frame;
    Vec3d scale;
  };
  std::vector<Key> keys;
  const auto set = [&motion](const Key& key) { motion.setScaleKey(key.frame, key.scale); };
  while (isDigit(token_[0])) {
    std::int32_t frame = leadingInteger(token_);
    next();
    if (!is(token_, "(")) break;
    const Key key{frame, readVector(reader_, token_, sizeof token_)};
    // A motion without a track takes each scale as it comes: the last one read stays.
    if (motion.data) {
      keys.push_back(key);
    } else {
      set(key);
    }
    if (next() == 0) break;
  }
  setInFrameOrder(keys, set);
}

void FrameFileReader::readParameterList(Motion& motion) {
  next();
  struct Key {
    std::int32_t frame;
    Motion::Parameter parameter;
  };
  std::vector<Key> keys;
  const auto set = [&motion](const Key& key) { motion.setParameterKey(key.frame, key.parameter); };
  // Only a track's keys wait for their order; without one the last read stays.
  const bool tracked = motion.data && motion.mecha && motion.mecha->hasUnits();
  // One buffer for every key read: reading keeps its storage.
  Key read;
  while (isDigit(token_[0])) {
    read.frame = leadingInteger(token_);
    read.parameter.read(reader_);
    if (read.parameter.tooManyEntries) {
      parameterRefused_ = true;
      break;
    }
    if (tracked) {
      keys.push_back(read);
    } else {
      set(read);
    }
    if (next() == 0) break;
  }
  setInFrameOrder(keys, set);
}

}  // namespace

Vec3d readVector(TokenReader& reader, char* token, std::size_t capacity) {
  return toVec3d(readTriple(reader, token, capacity, decimalReal));
}

FrameFileResult ReadFrameFile(std::string_view fileName, const Path& searchPath, const ConversionSettings& settings,
                              ModelStore& store, unsigned long long maxFileSize) {
  ModelMemoryScope budget(store.memory);
  TokenReader reader(fileName, searchPath.listings(), maxFileSize);
  if (!reader.isOpen()) return {};

  Path mechaPath(searchPath);
  mechaPath.useSettings(settings);
  mechaPath.append(settings.MechaDir);
  FrameFileReader frameFile(reader, mechaPath, store);
  // Every way out of an unusable file says whether the budget was the reason.
  const auto unusable = [&store, &frameFile]() {
    FrameFileResult result;
    result.memoryRefused = store.memory.refused();
    result.parameterRefused = frameFile.parameterRefused();
    return result;
  };
  Vec3d light;
  ScreenInfo viewSettings;
  if (!frameFile.readHeader(light, viewSettings)) return unusable();

  Ref<Motion> cameraMotion = frameFile.readMotionBlock();
  if (!cameraMotion || frameFile.tooLarge()) return unusable();
  Ref<Motion> target = frameFile.readMotionBlock();
  if (!target || frameFile.tooLarge()) return unusable();
  // The camera is a copy of the camera motion read, which is no longer needed.
  Scene scene(*cameraMotion, std::move(target));
  cameraMotion.reset();
  scene.light = light;
  scene.viewSettings = viewSettings;

  while (Ref<Motion> motion = frameFile.readMotionBlock()) {
    scene.add(std::move(motion));
    if (scene.objectCount() > kMaxFrameObjects || frameFile.tooLarge()) return unusable();
  }
  if (frameFile.tooLarge()) return unusable();
  return {frameFile.lastFrame(), std::move(scene), false};
}
