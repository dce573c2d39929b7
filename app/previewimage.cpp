// Wireframes, missing-mecha markers and labels drawn with Cairo.
#include "app/previewimage.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/format.h"
#include "platform/sjis.h"
#include "platform/translation.h"

namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// The text of a label is drawn in a font fontconfig finds for this family on
// every run alike; the Japanese texts in the IPA font the dialogs use.
constexpr char kLabelFont[] = "IPAGothic";

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void setLabelFont(cairo_t* cr, double size) {
  cairo_select_font_face(cr, kLabelFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

// One frame in the cell of width x height at the context's origin.
void drawFrame(cairo_t* cr, const PreviewFrame& frame, int count, const std::vector<std::string>& missing, int width,
               int height) {
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_paint(cr);
  const double unit = std::max(1.0, std::min(width, height) / 480.0);
  const PreviewProjection projection(frame.camera, width, height);

  cairo_set_line_width(cr, unit);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_source_rgb(cr, 0.10, 0.20, 0.45);
  for (const PreviewObject& object : frame.objects) {
    if (object.wireframe == nullptr) continue;
    const Wireframe& wireframe = *object.wireframe;
    const std::vector<ScreenPoint> points = projectWireframe(wireframe, object.placement, projection);
    const std::size_t edges = std::min(wireframe.edgeFrom.size(), wireframe.edgeTo.size());
    for (std::size_t e = 0; e < edges; ++e) {
      const auto from = static_cast<std::size_t>(wireframe.edgeFrom[e]);
      const auto to = static_cast<std::size_t>(wireframe.edgeTo[e]);
      // An edge is drawn only when both its ends survive the clipping.
      if (from >= points.size() || to >= points.size() || !points[from].visible || !points[to].visible) continue;
      cairo_move_to(cr, points[from].x, points[from].y);
      cairo_line_to(cr, points[to].x, points[to].y);
    }
    cairo_stroke(cr);
  }

  // Objects without a mecha: a ringed cross where they stand, with their number.
  setLabelFont(cr, 10.0 * unit);
  cairo_set_source_rgb(cr, 0.80, 0.10, 0.10);
  for (const PreviewObject& object : frame.objects) {
    if (object.wireframe != nullptr) continue;
    const ScreenPoint at = projection.project(object.position);
    if (!at.visible) continue;
    const double r = 5.0 * unit;
    cairo_new_sub_path(cr);
    cairo_arc(cr, at.x, at.y, r, 0.0, 2.0 * M_PI);
    cairo_move_to(cr, at.x - r, at.y - r);
    cairo_line_to(cr, at.x + r, at.y + r);
    cairo_move_to(cr, at.x + r, at.y - r);
    cairo_line_to(cr, at.x - r, at.y + r);
    cairo_stroke(cr);
    cairo_move_to(cr, at.x + r + 2.0 * unit, at.y - r);
    cairo_show_text(cr, std::to_string(object.number).c_str());
  }

  // The mechas not found, listed in the top-left corner.
  double line = 14.0 * unit;
  for (const std::string& name : missing) {
    cairo_move_to(cr, 6.0 * unit, line);
    // TRANSLATORS: %s is the name of a mecha file the preview could not find.
    cairo_show_text(cr, platform::formatText(platform::tr("missing: %s"), platform::toUtf8(name).c_str()).c_str());
    line += 12.0 * unit;
  }

  setLabelFont(cr, 11.0 * unit);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_move_to(cr, 6.0 * unit, height - 6.0 * unit);
  // TRANSLATORS: the frame shown and the motion's last frame.
  cairo_show_text(cr, platform::formatText(platform::tr("frame %d / %d"), frame.frame, count).c_str());
  cairo_restore(cr);
}

// The frame or the sheet on cr, width x height.
void drawLayout(cairo_t* cr, PreviewMotion& motion, int frame, const PreviewLayout& layout) {
  if (layout.columns <= 0 || layout.rows <= 0) {
    drawFrame(cr, motion.frame(frame), motion.frameCount(), motion.missingMechas(), layout.width, layout.height);
    return;
  }
  const int cellWidth = layout.width / layout.columns;
  const int cellHeight = layout.height / layout.rows;
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
  cairo_paint(cr);
  const std::vector<int> frames = sheetFrames(motion.frameCount(), layout.columns * layout.rows);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const int column = static_cast<int>(i) % layout.columns;
    const int row = static_cast<int>(i) / layout.columns;
    cairo_save(cr);
    // A pixel of grey between the cells.
    cairo_translate(cr, column * cellWidth, row * cellHeight);
    drawFrame(cr, motion.frame(frames[i]), motion.frameCount(), motion.missingMechas(), cellWidth - 1,
              cellHeight - 1);
    cairo_restore(cr);
  }
}

// Cairo names an SVG's groups "surfaceN" by a count that runs on through
// the process: numbered here from 1 in the order they appear, the same bytes
// come out of every drawing of the same picture.
std::string withSurfacesNumbered(const std::string& svg) {
  constexpr std::string_view kName = "surface";
  std::vector<std::string> seen;
  std::string numbered;
  numbered.reserve(svg.size());
  std::size_t at = 0;
  for (std::size_t found; (found = svg.find(kName, at)) != std::string::npos;) {
    std::size_t end = found + kName.size();
    while (end < svg.size() && svg[end] >= '0' && svg[end] <= '9') ++end;
    numbered.append(svg, at, end - at);
    if (end > found + kName.size()) {
      numbered.resize(numbered.size() - (end - found - kName.size()));
      const std::string number = svg.substr(found + kName.size(), end - found - kName.size());
      auto known = std::find(seen.begin(), seen.end(), number);
      if (known == seen.end()) known = seen.insert(seen.end(), number);
      numbered += std::to_string(known - seen.begin() + 1);
    }
    at = end;
  }
  numbered.append(svg, at, std::string::npos);
  return numbered;
}

}  // namespace

std::vector<int> sheetFrames(int frameCount, int count) {
  std::vector<int> frames;
  if (count <= 0 || frameCount <= 0) return frames;
  for (int i = 0; i < count; ++i) {
    const double at = count == 1 ? 0.0 : static_cast<double>(i) * (frameCount - 1) / (count - 1);
    frames.push_back(1 + static_cast<int>(std::lround(at)));
  }
  return frames;
}

std::optional<std::string> drawPreviewImage(PreviewMotion& motion, int frame, const PreviewLayout& layout,
                                            PreviewImageFormat format) {
  std::string bytes;
  if (format == PreviewImageFormat::kSvg) {
    {
      Surface surface(cairo_svg_surface_create_for_stream(appendBytes, &bytes, layout.width, layout.height));
      cairo_svg_surface_restrict_to_version(surface.get(), CAIRO_SVG_VERSION_1_1);
      Context cr(cairo_create(surface.get()));
      drawLayout(cr.get(), motion, frame, layout);
      cr.reset();
      cairo_surface_finish(surface.get());
      if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    }
    return withSurfacesNumbered(bytes);
  }
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, layout.width, layout.height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  {
    Context cr(cairo_create(surface.get()));
    drawLayout(cr.get(), motion, frame, layout);
  }
  // Cairo's PNG writer stores no time and no text: the bytes are the pixels'.
  if (cairo_surface_write_to_png_stream(surface.get(), appendBytes, &bytes) != CAIRO_STATUS_SUCCESS)
    return std::nullopt;
  return bytes;
}

std::vector<unsigned char> drawPreviewPixels(PreviewMotion& motion, int frame, int width, int height) {
  std::vector<unsigned char> pixels;
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return pixels;
  {
    Context cr(cairo_create(surface.get()));
    drawLayout(cr.get(), motion, frame, PreviewLayout{width, height, 0, 0});
  }
  cairo_surface_flush(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  pixels.resize(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    unsigned char* out = pixels.data() + static_cast<std::size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      // Cairo's RGB24 holds a pixel as 0xXXRRGGBB in native order.
      out[3 * x] = static_cast<unsigned char>(row[x] >> 16);
      out[3 * x + 1] = static_cast<unsigned char>(row[x] >> 8);
      out[3 * x + 2] = static_cast<unsigned char>(row[x]);
    }
  }
  return pixels;
}
