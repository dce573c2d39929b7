// The preview subcommand: its options, the image it writes and the window.
#include "app/preview.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <ostream>

#include "app/batchterminal.h"
#include "app/commandline.h"
#include "app/commandlinehelp.h"
#include "app/conversioncontext.h"
#include "app/conversionprompts.h"
#include "app/previewimage.h"
#include "app/previewscene.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/previewwindow.h"
#include "platform/sjis.h"
#include "platform/translation.h"
#include "platform/ui.h"
#include "platform/wholefile.h"

namespace {

// Turns the parsed preview arguments into a window or an image file. RunPreview checks the
// arguments that need no file first, then sets up the installations, reads the motion through a
// ConversionContext, and only then checks the frame number, which needs the motion's frame count.
// From there it either hands a drawing callback to the window or draws the whole image in memory
// and writes it out. AddPreviewCommand binds the options that RunPreview later reads, so parsing
// has to come between the two. Bad arguments end in kExitUsage, and a motion or image that fails
// ends in 1.
bool hasExtension(std::string_view path, std::string_view extension) {
  return path.size() > extension.size() &&
         platform::equalsIgnoreCase(path.substr(path.size() - extension.size()), extension);
}

// Images of a few pixels to a poster (an image of 8192 by 8192 pixels takes
// 256 MiB while it is drawn); sheets of up to 16 by 16 frames.
constexpr int kMaxImageSide = 8192;
constexpr int kMaxSheetSide = 16;

// A line of standard error: the program's name, then the text.
void tell(std::ostream& err, const std::string& text) { err << "ladder: " << text << "\n"; }

// A usage error: what is wrong, then where to read more.
int usage(std::ostream& err, const std::string& message) {
  tell(err, message);
  err << platform::tr("Run with --help for more information.") << "\n";
  return kExitUsage;
}

}  // namespace

// Splits at the first x of either case and reads each side as plain digits: "640x480" splits at
// index 3 into 640 and 480. The first number is stored before the second is read, so a false
// result can leave first changed, and callers should use neither value then.
bool ParseDimensions(const std::string& text, int maximum, int& first, int& second) {
  const std::size_t x = text.find_first_of("xX");
  // Refuses a text without an x, and one with nothing before or after it, such as "x480" or
  // "640x".
  if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
  const auto number = [maximum](std::string_view digits, int& value) {
    // Six digits at most keep the sum far from overflow whatever the text's length. Leading zeros
    // count too, so "0000640" is refused although its value would fit.
    if (digits.empty() || digits.size() > 6) return false;
    long long parsed = 0;
    for (char ch : digits) {
      if (ch < '0' || ch > '9') return false;
      parsed = parsed * 10 + (ch - '0');
    }
    // Zero is refused here, so a parsed sheet has at least one column and one row, which
    // drawLayout divides by.
    if (parsed < 1 || parsed > maximum) return false;
    value = static_cast<int>(parsed);
    return true;
  };
  const std::string_view all(text);
  // Everything after the first x must be digits, so "4x3x2" fails on its second part, "3x2".
  return number(all.substr(0, x), first) && number(all.substr(x + 1), second);
}

// The options are bound by reference: the struct must outlive the parsing, and a field whose
// option is not given keeps the default from its declaration.
CLI::App* AddPreviewCommand(CLI::App& app, PreviewOptions& options) {
  CLI::App* command =
      app.add_subcommand("preview", platform::tr("Show a motion from its camera, in a window or an image"));
  // FILE fills a vector and is not marked required, so the count is checked in RunPreview, which
  // gives its own message.
  command->add_option("FILE", options.files, platform::tr("An L1 motion (*.FRM), design (*.FSC) or L2 motion (*.L2M)"))
      ->type_name("");
  command->add_option("--frame", options.frame, platform::tr("The frame to show or draw, from 1 (default 1)"))
      ->type_name("N");
  command->add_option("--output", options.output,
                      platform::tr("Draw into this image instead of a window: *.png or *.svg"))
      ->type_name("FILE");
  command->add_option("--size", options.size, platform::tr("The image's size in pixels (default 640x480)"))
      ->type_name("WxH");
  command->add_option("--sheet", options.sheet,
                      platform::tr("Draw COLUMNSxROWS frames spread over the motion as one contact sheet"))
      ->type_name("CxR");
  command->add_option("--l1", options.l1Dir, platform::tr("The KIRO-L1 installation (default: L1Dir of rezir2.ini)"))
      ->type_name("DIR");
  command->add_option("--l2", options.l2Dir,
                      platform::tr("The KIRO-L2 installation, the folder of rezir2.ini (default: the program's "
                                   "folder; for the installed program, the folder it remembers)"))
      ->type_name("DIR");
  command->footer(HelpExamples({
      {"ladder preview ../VIREV1/motion/SCENE.FRM", platform::tr("the motion in a window")},
      {"ladder preview motion/SCENE.L2M --frame 30 --output scene.png",
       platform::tr("frame 30 of the L2 motion as a picture")},
      {"ladder preview SCENE.FRM --sheet 4x3 --output sheet.svg", platform::tr("twelve frames on one sheet")},
  }));
  return command;
}

int RunPreview(const PreviewOptions& options, std::ostream& out, std::ostream& err) {
  if (options.files.size() != 1) return usage(err, platform::tr("preview needs one FILE"));
  const std::string& argument = options.files.front();
  const std::string file = ProgramPathOfArgument(argument);
  if (!hasExtension(file, ".FRM") && !hasExtension(file, ".FSC") && !hasExtension(file, ".L2M")) {
    return usage(err, platform::formatText(platform::tr("%s is neither a motion (*.FRM, *.L2M) nor a design (*.FSC)"),
                                           argument.c_str()));
  }
  PreviewLayout layout;
  // The size is checked for the window as well, where it is passed on as the window's width and
  // height.
  if (!ParseDimensions(options.size, kMaxImageSide, layout.width, layout.height)) {
    return usage(err, platform::formatText(platform::tr("--size takes WIDTHxHEIGHT in pixels, such as 640x480, "
                                                        "not \"%s\""),
                                           options.size.c_str()));
  }
  if (options.sheet && !ParseDimensions(*options.sheet, kMaxSheetSide, layout.columns, layout.rows)) {
    return usage(err, platform::formatText(platform::tr("--sheet takes COLUMNSxROWS of at most 16 each, such "
                                                        "as 4x3, not \"%s\""),
                                           options.sheet->c_str()));
  }
  // Without --sheet the columns stay 0, so a positive count means a sheet was asked for.
  if (layout.columns > 0 && !options.output) {
    return usage(err, platform::tr("--sheet goes with --output"));
  }
  PreviewImageFormat format = PreviewImageFormat::kPng;
  if (options.output) {
    // The image format follows the file name's ending alone, in either case. A name that is
    // nothing but ".png" is refused, since hasExtension wants something before the extension.
    if (hasExtension(*options.output, ".svg")) {
      format = PreviewImageFormat::kSvg;
    } else if (!hasExtension(*options.output, ".png")) {
      return usage(err, platform::formatText(platform::tr("--output names a *.png or *.svg image, not %s"),
                                             options.output->c_str()));
    }
  }
  // An L2 motion is drawn without an L1 installation too, but with one where
  // there is one (see PreviewMotion::read).
  Installations installations;
  std::optional<std::string> unusable = SetUpInstallations(options.l2Dir, options.l1Dir, true, installations);
  if (unusable && hasExtension(file, ".L2M")) {
    // The second try starts from fresh installations, so nothing the failed first one filled in is
    // carried over. Its result replaces the first message, and is the one told if it fails too.
    installations = Installations{};
    unusable = SetUpInstallations(options.l2Dir, options.l1Dir, false, installations);
  }
  if (unusable) {
    tell(err, *unusable);
    return kExitUsage;
  }
  // A preview converts nothing: nothing is asked.
  UnaskedPrompts prompts;
  // The motion is read through this context, which is built on the installations and the prompts.
  // Declared in this order, the motion is destroyed first and what it was read with after it.
  ConversionContext run(installations.settings, installations.l1, prompts, nullptr);
  std::string problem;
  std::unique_ptr<PreviewMotion> motion = PreviewMotion::read(run, file, problem);
  if (!motion) {
    // TRANSLATORS: the file, and why it cannot be shown.
    tell(err, platform::formatText(platform::tr("%s cannot be previewed: %s"), ShownPath(file).c_str(),
                                   problem.c_str()));
    return 1;
  }
  // Frames count from 1: of a motion of 120 frames, 0 and 121 are refused and 120 is the last. The
  // check holds for a sheet too, although drawLayout picks a sheet's frames itself.
  if (options.frame < 1 || options.frame > motion->frameCount()) {
    return usage(err, platform::formatText(platform::tr("frame %d is not among the frames 1 to %d of %s"),
                                           options.frame, motion->frameCount(), ShownPath(file).c_str()));
  }
  if (!options.output) {
    const std::string title = ShownPath(file);
    // The callback draws a frame at whatever size it is called with. It holds the motion by
    // reference, so the motion must live as long as the window can call it.
    const platform::PreviewWindowResult shown = platform::showPreviewWindow(
        {title, motion->frameCount(), options.frame, layout.width, layout.height},
        [&motion](int frame, int width, int height) { return drawPreviewPixels(*motion, frame, width, height); });
    // A missing display is the one window result told as an error; any other ends in 0.
    if (shown == platform::PreviewWindowResult::kNoDisplay) {
      tell(err, platform::tr("the preview window needs a display, and none can be opened (is DISPLAY set?); "
                             "draw an image instead with --output FILE.png or --output FILE.svg"));
      return kExitUsage;
    }
    return 0;
  }
  // With a sheet the size is that of the whole image: 640x480 with 4x3 gives cells of 160 by 160
  // pixels, each frame drawn 159 by 159 to leave the grey line between them.
  const std::optional<std::string> image = drawPreviewImage(*motion, options.frame, layout, format);
  if (!image) {
    tell(err, platform::formatText(platform::tr("the image of %s could not be drawn"), ShownPath(file).c_str()));
    return 1;
  }
  // The file is touched only once the image is complete in memory, so a drawing that fails leaves
  // an earlier image of that name as it was.
  if (const int error = platform::writeWholeHostFile(*options.output, *image, platform::WholeFileWrite::kReplace);
      error != 0) {
    // TRANSLATORS: the image file, and the system's reason.
    tell(err, platform::formatText(platform::tr("cannot write %s: %s"), options.output->c_str(),
                                   platform::systemErrorText(error).c_str()));
    return 1;
  }
  out.flush();
  return 0;
}
