// The mecha design reader: walks the token stream of a design file, acting on
// the placement keywords and ignoring everything else of the frame language.
#include "mecha/designreader.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "config/numbers.h"
#include "config/settings.h"
#include "mecha/modelmemory.h"
#include "mecha/modelstore.h"
#include "mecha/suffile.h"
#include "mecha/token.h"
#include "motion/transform.h"
#include "platform/sjis.h"
#include "platform/translation.h"
#include "text/path.h"
#include "text/tokenreader.h"
#include "text/triple.h"

namespace {

// Header lines and tokens: 119 bytes and the terminator.
constexpr std::size_t kTokenCapacity = 120;
using DesignToken = Token<kTokenCapacity>;

// Blocks whose state is saved; deeper blocks restore the deepest saved state.
constexpr std::size_t kMaxSavedStates = 127;

constexpr double kPi = 3.14159265358979323846;

double degreesToRadians(double degrees) { return degrees * kPi * (1.0 / 180.0); }

// Index of the first entry whose name or alias equals word ignoring case; 0
// when none does.
template <class Entries>
int attributeIndex(const Entries& entries, std::string_view word) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (platform::equalsIgnoreCase(entries[i].name, word) || platform::equalsIgnoreCase(entries[i].alias, word)) {
      return static_cast<int>(i);
    }
  }
  return 0;
}

// A name longer than four characters with a full stop fourth from its end and
// the extension given (compared ignoring case).
bool hasExtension(std::string_view name, std::string_view extension) {
  return name.size() > 4 && name[name.size() - 4] == '.' &&
         platform::equalsIgnoreCase(name.substr(name.size() - 3), extension);
}

// The names one search list of a design resolved. A name found is found
// again, as the same file, while the list has the same folders: nothing is
// asked or told for it, so a design that places the same shape file many times
// looks it up once. A lookup that added a folder (the user chose a file
// elsewhere) is not kept, and the names found before it are forgotten.
class LocatedNames {
 public:
  explicit LocatedNames(Path& path) : path_(path), folders_(path.directories().size()) {}

  // locate() looks name up along the list when it was not found before.
  template <class Locate>
  std::optional<std::string> find(std::string_view name, Locate locate) {
    for (const Entry& entry : found_) {
      if (entry.name == name) return entry.resolved;
    }
    std::optional<std::string> resolved = locate();
    if (path_.directories().size() != folders_) {
      folders_ = path_.directories().size();
      found_.clear();
    } else if (resolved) {
      found_.push_back({std::string(name), *resolved});
    }
    return resolved;
  }

 private:
  struct Entry {
    std::string name;
    std::string resolved;
  };

  Path& path_;
  std::size_t folders_;
  std::vector<Entry> found_;
};

class DesignReader {
 public:
  DesignReader(TokenReader& reader, const Path& path, MechaDesign& design, ModelStore& store)
      : reader_(reader), design_(design), store_(store), mechaPath_(path), partsPath_(path), connectionPath_(path) {
    const ConversionSettings& settings = path.settings();
    mechaPath_.prepend(settings.MechaDir);
    partsPath_.prepend(settings.SimplePartsDir);
    partsPath_.prepend(settings.PartsDir);
    connectionPath_.prepend(settings.ConnectionDir);
  }
  DesignReader(const DesignReader&) = delete;
  DesignReader& operator=(const DesignReader&) = delete;

  void readHeader();
  void readBody();

 private:
  bool next() { return token_.read(reader_); }
  // Consumes tokens up to and including one equal to word.
  void skipThrough(std::string_view word) {
    while (next() && !token_.is(word)) {
    }
  }
  // Consumes tokens up to and including one that begins with ch.
  void skipThroughStartingWith(char ch) {
    while (next() && !token_.startsWith(ch)) {
    }
  }

  void readPoses();
  // Acts on the current token; false when it ends the body.
  bool dispatch();
  void readComment();
  void readLight();
  Vec3d readVector();
  double readAngle();
  void placeShape();
  void placeUnit();
  void appendPart(Parts* part);
  bool withinBudget(const Object& shape);

  struct SavedState {
    Transform transform;
    Parts* parent;
  };

  TokenReader& reader_;
  MechaDesign& design_;
  ModelStore& store_;
  Path mechaPath_;
  Path partsPath_;
  Path connectionPath_;
  LocatedNames mechaNames_{mechaPath_};
  LocatedNames partsNames_{partsPath_};
  LocatedNames connectionNames_{connectionPath_};
  DesignToken token_;

  Transform transform_;  // never holds a scale
  Vec3d lastMove_;
  Vec3d scale_{1.0, 1.0, 1.0};
  Parts* parent_ = nullptr;
  std::vector<SavedState> saved_;
  std::size_t depth_ = 0;  // open blocks, saved or not
  long long placedVertices_ = 0;  // against kMaxPlacedVertices
};

void DesignReader::readHeader() {
  char line[kTokenCapacity];
  reader_.readLine(line, sizeof line);
  reader_.readLine(line, sizeof line);

  next();
  while (!token_.empty()) {
    if (token_.is("Pose:")) {
      readPoses();
      continue;
    }
    if (design_.viewSettings.readBlock(reader_, token_.text, kTokenCapacity)) {
      token_.refresh();
      continue;
    }
    if (token_.is("fram") || token_.is("frame") || token_.is("#func")) break;
    next();
  }
  if (token_.empty()) return;
  skipThrough("{");
}

// After "Pose:": slot number, name and parameter per pose; the first token that
// is no slot number in 0 to 31 is left for the header loop.
void DesignReader::readPoses() {
  Mechanic::PoseInfo& poses = design_.poses;
  while (next() && token_.startsWithDigit()) {
    int slot = leadingInteger(token_.view());
    if (slot < 0 || slot >= Mechanic::PoseInfo::kSlots) return;
    if (!next()) return;
    poses.names[slot] = std::string(token_.view());
    Mechanic::Parameter parameter;
    parameter.read(reader_);
    poses.parameters[slot] = parameter;
    if (slot >= poses.count) poses.count = slot + 1;
  }
}

void DesignReader::readBody() {
  while (next()) {
    if (!dispatch()) return;
  }
}

bool DesignReader::dispatch() {
  // A "/" that opens no comment is dropped and the token after it taken in its place.
  while (token_.is("/")) {
    if (!next()) return false;
    if (token_.is("*")) {
      readComment();
      return true;
    }
  }

  if (token_.is("{")) {
    if (saved_.size() < kMaxSavedStates) saved_.push_back({transform_, parent_});
    ++depth_;
    lastMove_ = Vec3d{};
    scale_ = Vec3d{1.0, 1.0, 1.0};
  } else if (token_.is("}")) {
    if (depth_ == 0) return false;
    if (!saved_.empty()) {
      transform_ = saved_.back().transform;
      parent_ = saved_.back().parent;
      if (depth_ <= saved_.size()) saved_.pop_back();
    }
    --depth_;
  } else if (token_.is("light")) {
    readLight();
  } else if (token_.is("mov")) {
    lastMove_ = readVector();
    transform_ = compose(transform_, translation(lastMove_));
  } else if (token_.is("rotx")) {
    transform_ = compose(transform_, rotationX(degreesToRadians(readAngle())));
  } else if (token_.is("roty")) {
    transform_ = compose(transform_, rotationY(degreesToRadians(readAngle())));
  } else if (token_.is("rotz")) {
    transform_ = compose(transform_, rotationZ(degreesToRadians(readAngle())));
  } else if (token_.is("scal")) {
    scale_ = readVector();
  } else if (token_.is("eye")) {
    CameraParts& camera = *design_.camera;
    if (next() && token_.is("deg")) camera.setViewAngle(degreesToRadians(readAngle()));
    camera.setEye(lastMove_);
    camera.aimAt(camera.target());
  } else if (token_.is("target")) {
    design_.camera->aimAt(lastMove_);
  } else if (token_.is("obj")) {
    placeShape();
  }
  return true;
}

// After "/" "*". A comment's first word decides: "begin" skips a stretch up to
// its "end", "Unit" places a unit; any other first word is consumed without
// being looked at, and the rest of the comment passes as ordinary tokens.
void DesignReader::readComment() {
  if (!next()) return;
  if (token_.is("begin")) {
    skipThrough("end");
    skipThrough("/");
  } else if (token_.is("Unit")) {
    placeUnit();
  }
}

void DesignReader::readLight() {
  next();  // the light's kind
  if (!next() || !token_.is("(")) return;
  int open = 1;
  while (open > 0 && next()) {
    if (token_.is("(")) {
      ++open;
    } else if (token_.is(")")) {
      --open;
    }
  }
}

// "(" x y z ")", or the annotated form "(" "(" ":" x y z ":" ")" expression ")"
// whose expression the body loop passes over. Values missing or not numbers
// stay 0.
Vec3d DesignReader::readVector() {
  if (!next() || !token_.is("(")) return {};
  if (!next()) return {};
  // In the plain form the token after "(" is the first number's; in the
  // annotated form the ":" takes the place of the "(".
  TripleStart start = TripleStart::atCurrentToken;
  if (token_.is("(")) {
    if (!next() || !token_.is(":")) return {};
    start = TripleStart::afterOpening;
  }
  // The token after the third number is the ")", or the ":" of the annotated form.
  Vec3d vector = toVec3d(readTriple(reader_, token_.text, kTokenCapacity, finiteStrtodReal, start));
  token_.refresh();
  return vector;
}

// "(" degrees ")", or the annotated form "(" "(" ":" degrees ":" ")" expression ")".
// Any other form gives 0.
double DesignReader::readAngle() {
  if (!next() || !token_.is("(")) return 0.0;
  if (!next()) return 0.0;
  char first = token_.text[0];
  if (isDigit(first) || first == '-' || first == '.') {
    double value = finiteStrtodReal(token_.text).value_or(0.0);
    if (!next() || !token_.is(")")) return 0.0;
    return value;
  }
  if (!token_.is("(")) return 0.0;
  if (!next() || !token_.is(":")) return 0.0;
  if (!next()) return 0.0;
  double value = finiteStrtodReal(token_.text).value_or(0.0);
  skipThrough(")");
  skipThrough(")");
  return value;
}

// Counts the vertices a part of shape would place; false (nothing counted)
// when they would pass kMaxPlacedVertices.
bool DesignReader::withinBudget(const Object& shape) {
  long long vertices = std::max(1, shape.wireframe().vertexCount());
  if (placedVertices_ + vertices > kMaxPlacedVertices) return false;
  placedVertices_ += vertices;
  return true;
}

void DesignReader::appendPart(Parts* part) {
  part->parent = parent_;
  design_.parts.append(part);
  parent_ = part;
}

// "obj" name, then optionally an attribute comment "/*" or "(:" with the shape
// file, colour, texture, material and a replacing object name.
void DesignReader::placeShape() {
  if (!next()) return;
  std::string objectName(token_.view());
  if (!next()) return;  // the token after the name is consumed in every case

  char closing = 0;
  if (token_.is("/")) {
    if (next() && token_.is("*")) closing = '*';
  } else if (token_.is("(")) {
    if (next() && token_.is(":")) closing = ':';
  }

  std::string shapeFile;
  int color = 0;
  int texture = 0;
  int material = 0;
  if (closing != 0) {
    const ConversionSettings& settings = partsPath_.settings();
    // An empty comment ("/* */") has no shape file: its closing word ends it.
    bool closed = !next() || token_.startsWith(closing);
    if (!closed) {
      shapeFile = std::string(token_.view());
      for (int word = 0; word < 4; ++word) {
        if (!next() || token_.startsWith(closing)) {
          closed = true;
          break;
        }
        switch (word) {
          case 0: color = attributeIndex(settings.colors, token_.view()); break;
          case 1: texture = attributeIndex(settings.textures, token_.view()); break;
          case 2: material = attributeIndex(settings.materials, token_.view()); break;
          default: objectName = std::string(token_.view()); break;
        }
      }
    }
    if (!closed) skipThroughStartingWith(closing);
    skipThrough(closing == '*' ? "/" : ")");
  }

  if (shapeFile.empty()) shapeFile = objectName + ".SUF";
  std::optional<std::string> resolved =
      partsNames_.find(shapeFile, [&] { return partsPath_.locateQuietly(shapeFile); });
  if (!resolved) return;
  Ref<Object> shape = getShape(store_.shapes, *resolved, objectName);
  if (!shape || !withinBudget(*shape) || !store_.memory.take(Mechanic::placedPartBytes(*shape))) return;

  Transform rotation = transform_;
  rotation.row[3] = Vec3d{};
  Parts* part = Parts::create(std::move(shape), transform_.row[3], eulerAngles(rotation), scale_);
  part->setAttributes(color, texture, material, partsPath_.settings());
  appendPart(part);
}

// After "/" "*" "Unit": the rest of the comment, then in this order, each but
// the name optional: "{", "scal" vector, "mov" vector (the negated offset), and
// the name comment "/*" file "*/" or "(:" file ":)"; a block is skipped to its "}".
void DesignReader::placeUnit() {
  skipThrough("/");
  if (!next()) return;
  bool block = false;
  if (token_.is("{")) {
    block = true;
    if (!next()) return;
  }
  if (token_.is("scal")) {
    scale_ = readVector();
    if (!next()) return;
  }
  Vec3d offset;
  if (token_.is("mov")) {
    offset = -readVector();
    if (!next()) return;
  }
  while (!token_.is("/") && !token_.is("(")) {
    if (!next()) return;
  }
  bool slashForm = token_.is("/");
  if (!next()) return;  // the "*" or ":"
  if (!next()) return;
  std::string fileName(token_.view());

  bool connection = hasExtension(fileName, "L2C");
  Path& path = connection ? connectionPath_ : mechaPath_;
  LocatedNames& names = connection ? connectionNames_ : mechaNames_;
  const char* filter = connection ? platform::trSjis("Connection files(*.l2c)|*.l2c|")
                                  : platform::trSjis("Mecha design files(*.l2p)|*.l2p|");
  if (std::optional<std::string> resolved =
          names.find(fileName, [&] { return path.locate(nullptr, fileName, filter); })) {
    Ref<Mechanic> mecha = loadMecha(*resolved, path, store_);
    if (mecha && mecha->unitDepth() < Mechanic::kMaxUnitDepth && withinBudget(*mecha) &&
        store_.memory.take(mecha->copyBytes() + Mechanic::placedPartBytes(*mecha))) {
      Transform rotation = transform_;
      rotation.row[3] = Vec3d{};
      Parts* part = Parts::create(Mechanic::copyOf(*mecha), transform_.row[3], eulerAngles(rotation), scale_);
      part->offset = offset;
      appendPart(part);
    }
  }

  skipThrough(slashForm ? "/" : ")");
  if (block) skipThrough("}");
}

}  // namespace

bool readMechaDesign(std::string_view fileName, const Path& path, MechaDesign& design, ModelStore& store) {
  ModelMemoryScope budget(store.memory);
  design = MechaDesign();
  design.camera = Ref<CameraParts>::adopt(CameraParts::create(Vec3d{1000.0, 0.0, 500.0}, Vec3d{}));
  TokenReader reader(fileName, path.listings());
  if (!reader.isOpen()) return false;
  DesignReader designReader(reader, path, design, store);
  designReader.readHeader();
  designReader.readBody();
  return true;
}
