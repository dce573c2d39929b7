// The writer of L2 motion files (*.L2M): the header comment that the L2 editor
// reads back, then the body the renderer runs (per-frame tables with one block
// per object, or every frame written out).
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "motionfile/scene.h"

struct ConversionSettings;
namespace platform {
class FolderListings;
class TextWriter;
class WorkerPool;
}

// The "Mechanic:" list of the header is built in a line of this many bytes: a
// longer relative path is written cut to it (never inside a two-byte
// character). The object blocks and include lines carry the whole path.
inline constexpr std::size_t kMechanicListLineLength = 119;

// The longest frame range written: a table of the array body (the camera's,
// an object's motion or parameter table) and the frame-by-frame body each span
// at most this many frames (over nine hours at 30 frames a second). A motion
// that needs a longer one comes from a damaged or hand-edited file; writing it
// would take hours and fill the disk, so it is refused before anything is
// written (the result says EFBIG, with the frames asked for).
inline constexpr long long kMaxWrittenFrames = 1000000;
// The most numbers the body writes in all, whatever the ranges and the object
// count: about ten tables of the longest range (some 800 MB of text). Ten
// thousand objects that each keep within kMaxWrittenFrames could otherwise ask
// a small frame file for hundreds of gigabytes and hours of work; such a
// motion is refused the same way, before anything is written.
inline constexpr long long kMaxWrittenValues = 100000000;

// Whether a mecha's name or path can stand in an L2 motion file: the header's
// "Mechanic:" list, the object blocks, the include lines and the objects' names
// in the body carry it as it is, so a control character (a CR or LF would
// start a line of its own, such as an "#include" of some other file) or a
// double quote (which ends an include line's name) would change the file's
// meaning. Byte by byte: neither occurs as the trail byte of a two-byte
// character.
bool isWritableName(std::string_view name);

// What a write came to: written, or the error number (EINVAL, EFBIG or the
// system's) and the text to show, "モーションファイルの保存に失敗しました : "
// and the system's text for the error (Shift-JIS); for a range past
// kMaxWrittenFrames, the frame count and the bound in place of the system's text.
struct MotionWriteResult {
  int errorNumber = 0;
  std::string error;  // empty when written
  // Refused for a range past kMaxWrittenFrames: the frames of its longest
  // frame loop; else 0.
  long long frames = 0;
  bool written() const { return errorNumber == 0; }
  explicit operator bool() const { return written(); }
};
// The result of a write that failed with errorNumber (EIO for 0), its text
// as above; also what a conversion tells of a motion it could not write.
MotionWriteResult MotionWriteFailure(int errorNumber);
// The refusal of a motion whose longest range needs frames frames, more than
// kMaxWrittenFrames: EFBIG, with a text that names both counts.
MotionWriteResult MotionFramesRefused(long long frames);
// What a write of scene to fileName would refuse before writing anything (as
// WriteMotionFile does), or a written result when it would begin the write.
// Nothing is evaluated or written.
MotionWriteResult MotionWriteRefusal(Scene& scene, const ConversionSettings& settings, std::string_view fileName);

// For tests only: a write's seams that no program sets.
struct MotionWriteProbe {
  // The making of block number failAtBlock of the body's tables (0 the
  // first) throws std::bad_alloc, as a maker out of memory would; negative
  // for none.
  long long failAtBlock = -1;
  // Set by the write: the block makers it started besides the writing thread
  // (threads of its own, or tasks given to the pool).
  int helpers = 0;
};

// How far a write has come, for a window that shows it while the write runs
// on another thread: the rows of the body's tables (the frames, in the
// frame-by-frame body) written and to write. The writing thread sets rows
// once the tables are planned and adds to written after each block of rows;
// any thread may read them.
struct MotionWriteProgress {
  std::atomic<long long> rows{0};
  std::atomic<long long> written{0};
};

// How a write makes the body's tables.
struct MotionWriteOptions {
  // The makers, the writing thread one of them; 0 or less: motionWriterThreads().
  int threads = 0;
  // Where the makers besides the writing thread come from: null, threads of
  // the write's own; else tasks given to this pool, which is shared with
  // whatever else the caller runs on it (the write never waits for a worker
  // to come free, so writes that are themselves the pool's tasks finish on a
  // pool of busy workers, or of none). At most the pool's workers are asked.
  platform::WorkerPool* pool = nullptr;
  // The run's folder listings, which learn of the file written (null: none).
  platform::FolderListings* listings = nullptr;
  // Told how far the write has come (null: nobody watches).
  MotionWriteProgress* progress = nullptr;
  MotionWriteProbe* probe = nullptr;  // tests only
};

// Writes the scene (its objects, camera with target, light and view settings)
// to fileName. Mecha paths are written relative to the MechaDir or else the
// ConnectionDir of settings. A name ending in ".FSC" or ".L2M" (any case) gets
// the array body, any other the frame-by-frame body. The motions are evaluated
// on the way (in blocks of frames on several threads) and are left as after
// the last frame evaluated, frame by frame; options say on how many threads,
// and whether their makers come from a pool.
//
// Output goes to a temporary file beside the target that replaces it only
// once everything was written: on failure the result says why (ENOMEM when
// making the rows ran out of memory), no partial file is left and a file that
// existed under fileName is untouched. Output is streamed; memory does not
// grow with the frame count.
// Frame ranges longer than kMaxWrittenFrames and bodies of more than
// kMaxWrittenValues numbers are refused, and so is a mecha whose name or path
// is not isWritableName (EINVAL); writing stops at the first failed write.
MotionWriteResult WriteMotionFile(Scene& scene, const ConversionSettings& settings, std::string_view fileName,
                                  const MotionWriteOptions& options = {});
// The same motion written into out, a writer opened on fileName whose commit
// is the caller's (with other files, in a group); nothing is committed or
// abandoned here. A failed result leaves out to be abandoned.
MotionWriteResult WriteMotionInto(platform::TextWriter& out, Scene& scene, const ConversionSettings& settings,
                                  std::string_view fileName, const MotionWriteOptions& options = {});

// The most threads a write makes its tables on.
inline constexpr int kMaxWriterThreads = 64;

// The most threads a write takes by default. Making the rows takes about ten
// times as long as writing them: past a dozen threads the makers only run
// further ahead of the writing thread and take the cores it and the rest of
// the machine need.
inline constexpr int kDefaultWriterThreads = 12;

// The threads a write makes its tables on (the writing thread one of them)
// when its options name none: the LADDER_THREADS environment variable when it
// holds a positive number, else one per processor up to kDefaultWriterThreads.
// The output is the same for every number.
int motionWriterThreads();

