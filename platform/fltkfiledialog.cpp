// The desktop's open-file dialog and the place of FLTK's preferences.
#include "platform/fltkfiledialog.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/x.H>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/hostpath.h"

namespace platform {

namespace {

// The library FLTK's native chooser loads for its GTK dialog.
const char* const kGtkLibrary = "libgtk-x11-2.0.so.0";

// GTK loaded and started on FLTK's display. FLTK's chooser starts it on
// $DISPLAY and crashes where that fails, and GTK's start would set the
// process's locale, which the converter's number formats must not see: it
// is started here first, with the locale left alone.
bool gtkStarted() {
  static const bool started = [] {
    if (fl_display == nullptr) return false;
    // Kept loaded: FLTK opens the same library again when the dialog is shown.
    void* gtk = ::dlopen(kGtkLibrary, RTLD_LAZY | RTLD_GLOBAL);
    if (gtk == nullptr) return false;
    using DisableSetlocale = void (*)();
    using InitCheck = int (*)(int*, char***);
    auto disableSetlocale = reinterpret_cast<DisableSetlocale>(::dlsym(gtk, "gtk_disable_setlocale"));
    auto initCheck = reinterpret_cast<InitCheck>(::dlsym(gtk, "gtk_init_check"));
    if (disableSetlocale == nullptr || initCheck == nullptr) return false;
    disableSetlocale();
    std::string program = "ladder";
    std::string display = std::string("--display=") + XDisplayString(fl_display);
    std::vector<char*> arguments{program.data(), display.data(), nullptr};
    int count = 2;
    char** given = arguments.data();
    return initCheck(&count, &given) != 0;
  }();
  return started;
}

// HOME set to another folder for the life of the object, then put back.
class HomeRedirect {
 public:
  explicit HomeRedirect(const std::string& home) {
    if (const char* old = std::getenv("HOME")) old_ = old;
    ::setenv("HOME", home.c_str(), 1);
  }
  ~HomeRedirect() {
    if (old_) {
      ::setenv("HOME", old_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }
  HomeRedirect(const HomeRedirect&) = delete;
  HomeRedirect& operator=(const HomeRedirect&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace

bool desktopFileDialogWanted() {
  const char* forced = std::getenv(kFileDialogVariable);
  if (forced != nullptr && std::strcmp(forced, "fltk") == 0) return false;
  return gtkStarted();
}

std::optional<std::vector<std::string>> runDesktopFileDialog(const DesktopFileRequest& request) {
  Fl_Native_File_Chooser chooser(request.multiple ? Fl_Native_File_Chooser::BROWSE_MULTI_FILE
                                                  : Fl_Native_File_Chooser::BROWSE_FILE);
  chooser.title(request.title.c_str());
  chooser.directory(request.startFolder.c_str());
  if (!request.filter.empty()) chooser.filter(request.filter.c_str());
  if (!request.presetName.empty()) chooser.preset_file(request.presetName.c_str());
  const int shown = chooser.show();
  if (shown < 0) return std::nullopt;
  std::vector<std::string> chosen;
  if (shown != 0) return chosen;
  for (int i = 0; i < chooser.count(); ++i) {
    const char* name = chooser.filename(i);
    if (name != nullptr && *name != '\0') chosen.emplace_back(name);
  }
  return chosen;
}

void keepFltkPreferencesInConfigFolder() {
  static bool done = false;
  if (done) return;
  done = true;
  const std::string config = userConfigDirectory();
  // Without a configuration folder there is no better place than FLTK's own.
  if (config.empty()) return;
  const HomeRedirect home(toHostPath(config) + "/ladder/fltk");
  // Each opens its preferences for the rest of the run: the options here,
  // the chooser's on its first construction.
  Fl::option(Fl::OPTION_FNFC_USES_GTK);
  Fl_Group* current = Fl_Group::current();
  Fl_Group::current(nullptr);
  { Fl_File_Chooser opened(".", "*", Fl_File_Chooser::SINGLE, ""); }
  Fl_Group::current(current);
}

}  // namespace platform
