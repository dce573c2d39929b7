// The preview's pictures drawn with Cairo: a frame or a contact sheet of
// frames, as PNG or SVG bytes, or as pixels for a window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/previewscene.h"

enum class PreviewImageFormat { kPng, kSvg };

struct PreviewLayout {
  int width = 640;  // of the whole image, pixels
  int height = 480;
  // A contact sheet of columns x rows frames spread over the motion; 0 for a
  // single frame.
  int columns = 0;
  int rows = 0;
};

// The frames of a contact sheet of count cells over frames 1 to frameCount:
// the first and the last and the others spread evenly between them.
std::vector<int> sheetFrames(int frameCount, int count);

// The image of frame (or of the sheet) in format: the same bytes for the
// same motion every time. Nothing when Cairo could not make it.
std::optional<std::string> drawPreviewImage(PreviewMotion& motion, int frame, const PreviewLayout& layout,
                                            PreviewImageFormat format);

// The frame as width x height pixels of three bytes (red, green, blue), row
// by row from the top, for a window.
std::vector<unsigned char> drawPreviewPixels(PreviewMotion& motion, int frame, int width, int height);
