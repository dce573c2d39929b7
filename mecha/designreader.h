// Reading mecha design files (*.FSC, *.L2P, connection files *.L2C): the
// header with its poses and view settings, and the body's placement statements.
#pragma once

#include <string_view>

#include "mecha/mechanic.h"
#include "mecha/parts.h"
#include "mecha/ref.h"
#include "motionfile/screeninfo.h"

class Path;
struct ModelStore;

// What one reading of a design file yields.
struct MechaDesign {
  PartsList parts;  // in statement order, with parent links
  Ref<CameraParts> camera;
  Mechanic::PoseInfo poses;
  ScreenInfo viewSettings;
};

// Reads fileName into design. path is the list with which the file was located
// (beginning with the file's own directory); shapes are looked up along it
// behind PartsDir and SimplePartsDir, units behind MechaDir (ConnectionDir for
// *.L2C units): the folders of path's settings, whose attribute names the
// parts' colours, textures and materials are looked up in. The default camera
// is made first, so it exists even when the file cannot be opened or is empty,
// which is the only failure. A file with no body gives no parts.
//
// Tokens and header lines are read into buffers of 119 bytes (longer ones are
// cut by the token reader, which consumes the rest); object names are then
// significant to 31 bytes, as in shape files.
//
// Bounds against damaged or hostile files: a design places at most
// kMaxPlacedVertices shape vertices in all (a unit counts with every vertex of
// its own parts, a shape without vertices as one); a part that would pass the
// bound is left out, and so is a unit that already has Mechanic::kMaxUnitDepth
// levels of units below it. Either is dropped silently, as a missing shape is.
// A part or unit that the model's memory budget refuses (mecha/modelmemory.h)
// is left out too; the reading that asked for it fails as a whole.
inline constexpr long long kMaxPlacedVertices = 1000000;

bool readMechaDesign(std::string_view fileName, const Path& path, MechaDesign& design, ModelStore& store);
