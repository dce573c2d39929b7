// The reader of L1 frame files (*.FRM): the editor's header comment becomes the
// motion objects, the camera with its target, the light and the view settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "motion/vec3d.h"
#include "motionfile/scene.h"
#include "text/path.h"
#include "text/tokenreader.h"

struct ConversionSettings;
struct ModelStore;

// Token buffers of the header and the motion blocks: 127 bytes and the
// terminator. A longer token is kept cut to 127 bytes (the token reader
// consumes the rest), so it matches no keyword and a number is taken from the
// bytes kept.
inline constexpr std::size_t kFrameTokenCapacity = 128;
// The mecha name of a motion block may be up to 255 bytes; a longer name is
// not cut (a cut name would name another file) but gives the motion no mecha.
inline constexpr std::size_t kMechaNameLength = 255;

// Bounds of one frame file, against damaged or hostile files: at most this
// many moving objects, and mecha copies of at most this many vertices in all
// (each object holds its own deep copy of its mecha; every part counts as a
// vertex more). A file that passes
// either is unusable (-1): reading on would take the machine's memory, and the
// writer and the conversion compare each object with the ones before it.
inline constexpr int kMaxFrameObjects = 10000;
inline constexpr long long kMaxSceneVertices = 4000000;

// What ReadFrameFile gives: the header's last frame and the scene read, or -1
// and no scene when the file cannot be used.
struct FrameFileResult {
  std::int32_t lastFrame = -1;
  std::optional<Scene> scene;  // present exactly when lastFrame is not -1
  // The file could not be used because its mechas passed the memory budget.
  bool memoryRefused = false;
  // The file could not be used because a key of a "Parameter:" list holds
  // more than MechanicParameter::kMaxEntries entries.
  bool parameterRefused = false;
};

// Reads the header of fileName into a scene: the third and later motion blocks
// are its objects (possibly none), the first two its camera and the camera's
// target, and the light and the "Info:" blocks its light and view settings.
// The file cannot be used (-1, no scene) when it is missing or empty, has no
// "Frame:" after the two skipped lines or an invalid frame range, ends before
// the first "Motion:", has no camera or no target block, more than
// kMaxFrameObjects objects, mecha copies of more than kMaxSceneVertices
// vertices, a parameter key of more than MechanicParameter::kMaxEntries
// entries (parameterRefused), or mechas, units and copies that pass the model's memory budget,
// kMaxModelBytes (mecha/modelmemory.h), after which memoryRefused and
// store.memory.refused() hold.
//
// Mecha names are looked up along a copy of searchPath that carries settings
// and has their MechaDir appended; each object gets its own copy of the mecha
// it names. Mechas and shapes are read once into store's caches.
//
// Numbers: an integer is an optional sign and the digits after it (no digits
// give 0; values beyond 32 bits are held at the nearest 32-bit value); any
// other number is the longest decimal prefix of its token (sign, digits, a
// point, an exponent), and a token with no such prefix (such as "-" alone)
// counts as 0, as does a number beyond the range of a double (such as 1e999).
//
// A file larger than maxFileSize is not read: the header of an L2 motion
// file, whose body may be larger, is read with a larger bound.
FrameFileResult ReadFrameFile(std::string_view fileName, const Path& searchPath, const ConversionSettings& settings,
                              ModelStore& store, unsigned long long maxFileSize = platform::kMaxReadFileSize);

// Reads a vector whose "(" is the current token: up to three numbers, stopping
// early at ")" or at a token that is no number (consumed); after the third
// number one more token (the closing parenthesis) is read unseen. Components
// not read stay 0. The buffer holds the last token read.
Vec3d readVector(TokenReader& reader, char* token, std::size_t capacity);
