// The per-process folder, the sample installation with its settings and the
// resets of the fuzz targets' caches.
#include "fuzz/support.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "mecha/mechanic.h"
#include "mecha/parts.h"
#include "mecha/suffile.h"
#include "platform/files.h"
#include "platform/hostcalls.h"
#include "platform/ui.h"
#include "platform/uibackend.h"
#include "tests/support/scriptbackend.h"
#include "text/path.h"

#ifndef LADDER_SOURCE_DIR
#error "LADDER_SOURCE_DIR must name the source tree"
#endif

namespace fuzz {

namespace {

// The folders are named "ladder-fuzz-[TAG-]PID-XXXXXX": TAG is the run of
// fuzz/run.sh (LADDER_FUZZ_RUN), PID the process that made the folder.
constexpr std::string_view kFolderPrefix = "ladder-fuzz-";

// The process id of a folder name of that pattern, or 0.
pid_t ownerOf(std::string_view name) {
  if (name.substr(0, kFolderPrefix.size()) != kFolderPrefix || name.size() < kFolderPrefix.size() + 8) return 0;
  std::string_view rest = name.substr(0, name.size() - 7);  // without "-XXXXXX"
  if (name[name.size() - 7] != '-') return 0;
  std::size_t dash = rest.rfind('-');
  std::string_view digits = rest.substr(dash + 1);
  if (digits.empty() || digits.size() > 9) return 0;
  pid_t pid = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return 0;
    pid = pid * 10 + (ch - '0');
  }
  return pid;
}

// Removes the folders of this pattern, owned by this user, whose process is
// gone: a target that ends on a finding, a timeout or a signal never gets to
// remove its own.
void sweepFoldersOfEndedProcesses(const std::filesystem::path& base) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
    const std::string name = entry.path().filename().string();
    const pid_t owner = ownerOf(name);
    if (owner <= 0 || owner == ::getpid()) continue;
    struct stat st;
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

// Creates a host folder and the folders above it, through the target's file
// calls; those that exist are left as they are.
void makeFolders(const std::string& host) {
  for (std::size_t slash = host.find('/', 1); ; slash = host.find('/', slash + 1)) {
    platform::host::mkdir(host.substr(0, slash).c_str(), 0755);
    if (slash == std::string::npos) return;
  }
}

struct Folder {
  std::string host;
  std::string program;

  Folder() {
    // A memory file system where there is one: every input is written as a
    // file, and the writers sync what they commit.
    // (Only where programs may be started from it: one target runs a script.)
    struct statvfs shm;
    bool memory = ::statvfs("/dev/shm", &shm) == 0 && (shm.f_flag & ST_NOEXEC) == 0 && ::access("/dev/shm", W_OK) == 0;
    std::filesystem::path base = memory ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    sweepFoldersOfEndedProcesses(base);
    std::string name(kFolderPrefix);
    if (const char* run = std::getenv("LADDER_FUZZ_RUN"); run != nullptr && *run != '\0') {
      name += std::string(run) + "-";
    }
    name += std::to_string(::getpid()) + "-XXXXXX";
    std::string pattern = (base / name).string();
    // Through the file calls of the target (the system's, or a file system in
    // memory that has to be given the base first).
    makeFolders(base.string());
    if (platform::host::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    host = pattern;
    program = platform::fromHostPath(host) + "\\";
  }
  ~Folder() { remove(); }

  void remove() {
    if (host.empty()) return;
    // LADDER_FUZZ_KEEP=1 keeps the folder for a look at what an input left.
    if (const char* keep = std::getenv("LADDER_FUZZ_KEEP"); keep != nullptr && *keep == '1') {
      std::fprintf(stderr, "fuzz folder kept: %s\n", host.c_str());
      return;
    }
    std::error_code error;
    std::filesystem::remove_all(host, error);
  }
};

// Set once the folder exists, for fail(): an oracle's finding ends the
// process without running destructors.
Folder* madeFolder = nullptr;

Folder& theFolder() {
  static Folder folder;
  madeFolder = &folder;
  return folder;
}

std::filesystem::path hostOf(std::string_view relativeName) {
  std::string name(relativeName);
  for (char& ch : name) {
    if (ch == '\\') ch = '/';
  }
  return std::filesystem::path(theFolder().host) / name;
}

// The design of a connection file: one shape of the parts folder.
constexpr std::string_view kJoint =
    "/* KIRO-L2 Mecha Designer\r\nVersion 2.0 (:\r\n:)*/\r\n#func joint( pose[], p )\r\n{\r\n"
    "\t{\r\n\t\tmov ( 0 0 10 )\r\n\t\tobj upper /* ARM.SUF */\r\n\t}\r\n}\r\n";

// Answers of the fuzzed user: Yes to every question; the chooser picks a
// file of the installation of the kind asked for, or is cancelled, in turn.
class FuzzBackend : public platform::ScriptBackend {
 public:
  int messageBox(platform::TWindow*, std::string_view, std::string_view, unsigned) override {
    return platform::kIdYes;
  }
};

class FuzzPathUserInterface : public PathUserInterface {
 public:
  platform::TWindow* mainWindow() override { return window.get(); }
  std::string applicationName() override { return "KIRO-L1 to L2 Converter"; }
  int chooseFileL2(const platform::ChooserRequest& request, std::string& chosen) override {
    const std::string_view filter = request.filter;
    if (++calls % 2 == 0) return 2;
    const std::string& dir = folder();
    if (filter.find("l2c") != std::string_view::npos) {
      chosen = dir + "L2\\connection\\JOINT.L2C";
    } else if (filter.find("suf") != std::string_view::npos) {
      chosen = dir + "L2\\parts\\BODY.SUF";
    } else {
      chosen = dir + "L1\\mecha\\ARM.FSC";
    }
    return 1;
  }

  std::unique_ptr<platform::TWindow> window;
  int calls = 0;
};

FuzzBackend& backend() {
  static FuzzBackend instance;
  return instance;
}

FuzzPathUserInterface& pathInterface() {
  static FuzzPathUserInterface instance;
  return instance;
}

}  // namespace

const std::string& folder() { return theFolder().program; }
const std::string& hostFolder() { return theFolder().host; }

std::string writeFile(std::string_view relativeName, const std::uint8_t* data, std::size_t size) {
  return writeFile(relativeName, std::string_view(reinterpret_cast<const char*>(data), size));
}

std::string writeFile(std::string_view relativeName, std::string_view bytes) {
  const std::filesystem::path host = hostOf(relativeName);
  int fd = platform::host::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 && errno == ENOENT) {
    makeFolders(host.parent_path().string());
    fd = platform::host::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  if (fd < 0) fail("cannot write an input file");
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = platform::host::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("cannot write an input file");
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (platform::host::close(fd) != 0) fail("cannot write an input file");
  return folder() + std::string(relativeName);
}

void settleFile(std::string_view relativeName) {
  // From 2001-09-09 on, a nanosecond further at every call.
  static long long settled = 0;
  const long long at = 1000000000ll * 1000000000ll + settled++;
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(at / 1000000000ll);
  times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(at % 1000000000ll);
  if (platform::host::setTimes(hostOf(relativeName).c_str(), times) != 0 && errno != ENOENT) {
    fail("cannot set the time of a file");
  }
}

void removeFile(std::string_view relativeName) { platform::host::unlink(hostOf(relativeName).c_str()); }

std::string readFile(std::string_view relativeName) {
  std::string bytes;
  int fd = platform::host::open(hostOf(relativeName).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = platform::host::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  platform::host::close(fd);
  return bytes;
}

namespace {

// Copies a file or a folder of the source tree (read from the disk) to a
// place below the folder (written through the target's file calls).
void copyIn(const std::filesystem::path& source, const std::string& relativeName) {
  std::error_code error;
  if (std::filesystem::is_directory(source, error)) {
    makeFolders(hostOf(relativeName).string());
    for (const auto& entry : std::filesystem::directory_iterator(source, error)) {
      copyIn(entry.path(), relativeName + "\\" + entry.path().filename().string());
    }
    if (error) fail("cannot copy the sample mechas");
    return;
  }
  std::ifstream in(source, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) fail("cannot copy the sample mechas");
  writeFile(relativeName, bytes);
}

}  // namespace

const std::string& installation() {
  static const std::string l1Mecha = [] {
    const std::filesystem::path source = std::filesystem::path(LADDER_SOURCE_DIR) / "examples" / "VIREV1" / "mecha";
    for (const char* dir : {"L1/mecha", "L2/mecha", "L2/connection", "L2/parts", "L2/motion", "L2/bin", "L2/temp"}) {
      makeFolders(hostOf(dir).string());
    }
    copyIn(source, "L1\\mecha");
    copyIn(source / "BODY.SUF", "L2\\parts\\BODY.SUF");
    copyIn(source / "ARM.SUF", "L2\\parts\\ARM.SUF");
    writeFile("L2\\connection\\JOINT.L2C", kJoint);
    return folder() + "L1\\mecha\\";
  }();
  return l1Mecha;
}

const ToolsetSettings& settings() {
  static const ToolsetSettings made = [] {
    const std::string& dir = folder();
    ToolsetSettings settings;
    settings.ProgramDir = dir + "L2\\";
    settings.ExecDir = dir + "L2\\bin\\";
    settings.PartsDir = dir + "L2\\parts\\";
    settings.SimplePartsDir = settings.PartsDir;
    settings.MechaDir = dir + "L2\\mecha\\";
    settings.ConnectionDir = dir + "L2\\connection\\";
    settings.MotionDir = dir + "L2\\motion\\";
    settings.TempDir = dir + "L2\\temp\\";
    settings.colors = {{"white", "shiro", 1, 1, 1}, {"red", "aka", 1, 0, 0}, {"blue", "ao", 0, 0, 1}};
    settings.textures.resize(2);
    settings.textures[0].name = "wood";
    settings.textures[1].name = "stone";
    settings.materials.resize(2);
    settings.materials[0].name = "metal";
    settings.materials[1].name = "glass";
    return settings;
  }();
  return made;
}

namespace {

const std::shared_ptr<const ConversionSettings>& sharedConversionSettings() {
  static const auto made = std::make_shared<const ConversionSettings>(conversionSettingsOf(settings()));
  return made;
}

// The fuzzed user once installUserInterface() installed it.
PathUserInterface* installedInterface = nullptr;

}  // namespace

const ConversionSettings& conversionSettings() { return *sharedConversionSettings(); }

Path searchPath() {
  Path path;
  path.useSettings(sharedConversionSettings());
  path.useQuestions(installedInterface);
  return path;
}

namespace {

// What the sample mechas of the warm caches look like: each one's parts
// (placement, attributes, shape and parent) and the wireframes of its shapes.
struct Fingerprint {
  std::uint64_t hash = 1469598103934665603ull;

  void add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  }
  void add(double value) { add(&value, sizeof value); }
  void add(std::int64_t value) { add(&value, sizeof value); }
  void add(const Vec3d& v) {
    add(v.x);
    add(v.y);
    add(v.z);
  }
  void add(const std::vector<std::int32_t>& values) {
    add(static_cast<std::int64_t>(values.size()));
    add(values.data(), values.size() * sizeof(std::int32_t));
  }
  void add(const Wireframe& wireframe) {
    add(wireframe.x);
    add(wireframe.y);
    add(wireframe.z);
    add(wireframe.edgeFrom);
    add(wireframe.edgeTo);
  }
  void add(const Mechanic& mecha) {
    add(static_cast<std::int64_t>(mecha.partCount()));
    add(static_cast<std::int64_t>(mecha.poses().count));
    add(mecha.camera().eye());
    add(mecha.camera().target());
    std::vector<const Parts*> parts;
    for (const Parts* part = mecha.parts().first(); part != nullptr; part = part->next) parts.push_back(part);
    for (const Parts* part : parts) {
      add(part->position);
      add(part->angles);
      add(part->scale);
      add(part->offset);
      add(static_cast<std::int64_t>(part->colorIndex * 1000000 + part->textureIndex * 1000 + part->materialIndex));
      std::int64_t parent = -1;
      for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] == part->parent) parent = static_cast<std::int64_t>(i);
      }
      add(parent);
      const Object* shape = part->shape();
      add(&shape, sizeof shape);
      if (shape == nullptr) continue;
      if (shape->isMechanic()) {
        add(static_cast<const Mechanic&>(*shape));
      } else {
        add(shape->wireframe());
      }
    }
  }
};

struct WarmCaches {
  bool warm = false;
  std::size_t mechas = 0;
  std::size_t shapes = 0;
  std::vector<std::pair<Ref<Mechanic>, std::uint64_t>> samples;
};

WarmCaches& warmState() {
  static WarmCaches state;
  return state;
}

std::uint64_t fingerprintOf(const Mechanic& mecha) {
  Fingerprint print;
  print.add(mecha);
  return print.hash;
}

}  // namespace

void warmCaches(ModelStore& store) {
  WarmCaches& state = warmState();
  if (state.warm) return;
  const std::string& l1Mecha = installation();
  store.mechas.clear();
  store.shapes.clear();
  Path path = searchPath();
  path.append(l1Mecha);
  const std::string& dir = folder();
  for (const std::string& name : {l1Mecha + "ROBO.FSC", l1Mecha + "ARM.FSC", l1Mecha + "vehicles\\CAR.FSC",
                                  dir + "L2\\connection\\JOINT.L2C", dir + "L2\\parts\\BODY.SUF",
                                  dir + "L2\\parts\\ARM.SUF", l1Mecha + "BODY.SUF", l1Mecha + "ARM.SUF",
                                  l1Mecha + "vehicles\\CAR.SUF"}) {
    Ref<Mechanic> mecha = loadMecha(name, path, store);
    if (!mecha) fail("a sample mecha loads");
    state.samples.emplace_back(std::move(mecha), 0);
  }
  for (auto& [mecha, print] : state.samples) print = fingerprintOf(*mecha);
  state.mechas = store.mechas.size();
  state.shapes = store.shapes.size();
  state.warm = true;
}

void resetCaches(ModelStore& store) {
  const WarmCaches& state = warmState();
  store.mechas.keepOldest(state.mechas);
  store.shapes.keepOldest(state.shapes);
}

void checkWarmCaches() {
  for (const auto& [mecha, print] : warmState().samples) {
    check(fingerprintOf(*mecha) == print, "the cached sample mechas never change");
  }
}

void installUserInterface() {
  platform::setUiBackend(&backend());
  FuzzPathUserInterface& ui = pathInterface();
  if (!ui.window) ui.window = std::make_unique<platform::TWindow>(nullptr, "fuzz");
  installedInterface = &ui;
}

void resetUserInterface() {
  backend().reset();
  pathInterface().calls = 0;
}

void fail(const char* what) {
  std::fprintf(stderr, "fuzz oracle: %s\n", what);
  if (madeFolder != nullptr) madeFolder->remove();
  std::abort();
}

}  // namespace fuzz
