// L1 frame files: the input read by ReadFrameFile on a sample installation
// (its mechas load through the mecha cache), the motions evaluated, and, when
// the frame ranges are small enough to be quick, the L2 motion file written and
// its header read back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/settings.h"
#include "fuzz/support.h"
#include "mecha/mechanic.h"
#include "mecha/modelstore.h"
#include "motion/motion.h"
#include "motionfile/framereader.h"
#include "motionfile/motionwriter.h"
#include "motionfile/scene.h"
#include "platform/files.h"
#include "text/path.h"

namespace {

// Writing is tried only while the rows to write stay below this many.
constexpr long long kRowsWorthWriting = 4000;

int countObjects(const Motion* objects) {
  int n = 0;
  for (const Motion* o = objects; o != nullptr; o = o->next) ++n;
  return n;
}

// Whether the names of the objects' mechas can all stand in an L2 motion file
// (their paths below the L2 folders are the ends of their file names).
bool namesWritable(const Motion* objects) {
  for (const Motion* o = objects; o != nullptr; o = o->next) {
    if (o->mecha && (!isWritableName(o->mecha->fileName()) || !isWritableName(o->mecha->name()))) return false;
  }
  return true;
}

void evaluateAround(Motion& motion) {
  fuzz::check(motion.firstFrame >= 0 && motion.lastFrame >= motion.firstFrame, "a motion's range is valid");
  long long middle = (static_cast<long long>(motion.firstFrame) + motion.lastFrame) / 2;
  for (long long frame : {static_cast<long long>(motion.firstFrame), middle, static_cast<long long>(motion.lastFrame)}) {
    motion.evaluate(static_cast<std::int32_t>(frame));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string& l1Mecha = fuzz::installation();
  static const std::string file = fuzz::folder() + "L1\\motion\\SCENE.FRM";
  static const std::string l2m = fuzz::folder() + "L2\\motion\\SCENE.L2M";
  static const std::string txt = fuzz::folder() + "L2\\motion\\SCENE.TXT";
  // The tables of a motion of several blocks are made on two threads, so a
  // helper's blocks and the writing thread's own are in every such write;
  // more helpers would cost a thread start and end each (under the
  // sanitizers more than the reading) and check nothing more.
  fuzz::installUserInterface();
  fuzz::resetUserInterface();
  // The sample mechas stay cached from one input to the next (they never
  // change); whatever else an input read as a mecha is forgotten after it.
  static ModelStore store;
  fuzz::warmCaches(store);
  fuzz::writeFile("L1\\motion\\SCENE.FRM", data, size);
  // The motions an earlier input wrote are replaced by the same empty files
  // every time: what an input reads (it may name them as mechas) and what
  // its write replaces never depend on the inputs before it.
  fuzz::writeFile("L2\\motion\\SCENE.L2M", "");
  fuzz::writeFile("L2\\motion\\SCENE.TXT", "");
  struct Forget {
    ~Forget() {
      fuzz::checkWarmCaches();
      fuzz::resetCaches(store);
    }
  } forget;
  // The settings of the fuzz installation, as the application takes them.
  const ConversionSettings& settings = fuzz::conversionSettings();
  Path path = fuzz::searchPath();
  path.append(l1Mecha);
  FrameFileResult read = ReadFrameFile(file, path, settings, store);
  if (!read.scene) {
    fuzz::check(read.lastFrame == -1, "an unusable file gives -1 and no scene");
    return 0;
  }
  fuzz::check(read.lastFrame >= 0, "a usable file gives its last frame");
  Scene& scene = *read.scene;
  CameraMotion* camera = &scene.camera();
  Motion* objects = scene.objects();
  fuzz::check(camera->target == &scene.target(), "the camera looks at the scene's target");

  long long rows = static_cast<long long>(camera->lastFrame) - camera->firstFrame + 1;
  long long count = camera->lastFrame;
  evaluateAround(*camera);
  for (Motion* o = objects; o != nullptr; o = o->next) {
    evaluateAround(*o);
    rows += static_cast<long long>(o->lastFrame) - o->firstFrame + 1;
    count = std::max<long long>(count, o->lastFrame);
  }

  if (rows + count < kRowsWorthWriting) {
    bool frameByFrame = data[size - 1] % 2 == 1;
    const std::string& target = frameByFrame ? txt : l2m;
    bool written = WriteMotionFile(scene, settings, target, {.threads = 2}).written();
    if (!namesWritable(objects)) {
      // A name the file would carry with a control character or a double
      // quote would break its lines: such a motion is refused, and the
      // empty file there before is left as it was.
      fuzz::check(!written, "a motion naming a mecha with a control character or a quote is refused");
      fuzz::check(fuzz::readFile("L2\\motion\\" + std::string(frameByFrame ? "SCENE.TXT" : "SCENE.L2M")).empty(),
                  "a refused motion leaves the file there as it was");
      return 0;
    }
    fuzz::check(written, "a motion of a readable frame file is written");
    fuzz::check(platform::fileExists(target), "the motion file is there after a successful write");

    // The header of the written file is in the grammar of the frame file; when
    // its range is one the reader accepts, it gives back every object.
    if (count >= 1) {
      FrameFileResult back = ReadFrameFile(target, path, settings, store);
      fuzz::check(back.lastFrame == count && back.scene, "the written header gives the frame count");
      if (back.scene) {
        fuzz::check(countObjects(back.scene->objects()) == countObjects(objects),
                    "the written header gives every object");
        fuzz::check(back.scene->viewSettings.presence == scene.viewSettings.presence, "the view settings come back");
      }
    }
  }
  return 0;
}
