// The legacy window names (WM_NAME, WM_ICON_NAME) on an X server of the
// test's own, read back as a window list that knows no _NET_WM_NAME reads
// them: ICCCM's STRING or COMPOUND_TEXT, never UTF-8 bytes marked as Latin-1.
#include <gtest/gtest.h>

#ifdef LADDER_HAVE_FLTK

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <string>

#include "platform/fltkx11.h"
#include "tests/support/xserver.h"

namespace {

// A plain Xlib connection of the test's own (FLTK keeps one display per
// process, which the backend's tests hold).
class WindowNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string program = programOnPath("Xvfb");
    if (program.empty()) GTEST_SKIP() << "Xvfb is not installed";
    server_ = std::make_unique<XvfbServer>(program);
    if (server_->display().empty()) GTEST_SKIP() << "Xvfb did not start";
    display_ = XOpenDisplay(server_->display().c_str());
    ASSERT_NE(display_, nullptr);
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
  }
  void TearDown() override {
    if (display_ != nullptr) XCloseDisplay(display_);
    server_.reset();
  }

  struct Read {
    std::string encoding;  // the property's type
    std::string text;      // decoded as ICCCM says for that type, in UTF-8
  };
  Read readBack(Atom property) const {
    XTextProperty value{};
    if (XGetTextProperty(display_, window_, &value, property) == 0) return {"(none)", ""};
    Read read;
    char* type = XGetAtomName(display_, value.encoding);
    read.encoding = type != nullptr ? type : "";
    if (type != nullptr) XFree(type);
    if (value.encoding == XA_STRING) {
      // Latin-1, as every reader takes it.
      for (unsigned long i = 0; i < value.nitems; ++i) {
        const unsigned char byte = value.value[i];
        if (byte < 0x80) {
          read.text += static_cast<char>(byte);
        } else {
          read.text += static_cast<char>(0xC0 | (byte >> 6));
          read.text += static_cast<char>(0x80 | (byte & 0x3F));
        }
      }
    } else {
      char** list = nullptr;
      int count = 0;
      if (Xutf8TextPropertyToTextList(display_, &value, &list, &count) >= Success && count > 0) read.text = list[0];
      if (list != nullptr) XFreeStringList(list);
    }
    XFree(value.value);
    return read;
  }

  Display* display_ = nullptr;
  Window window_ = 0;

 private:
  std::unique_ptr<XvfbServer> server_;
};

TEST_F(WindowNameTest, LegacyNamesReadBackAsTheTextOrItsLatin1Fallback) {
  struct Case {
    const char* name;
    std::string text;
    std::string readAsString;    // when stored as STRING
    std::string readAsCompound;  // when stored as COMPOUND_TEXT
  };
  const Case cases[] = {
      {"ASCII", "KIRO-L1 to L2 Converter", "KIRO-L1 to L2 Converter", ""},
      {"Latin-1", "Caf\xC3\xA9 na\xC3\xAFve", "Caf\xC3\xA9 na\xC3\xAFve", ""},
      {"Japanese", "ladder プログラムについて", "ladder ?????????", "ladder プログラムについて"},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::setLegacyWindowName(display_, window_, c.text, c.text + " icon");
    for (const Atom property : {XA_WM_NAME, XA_WM_ICON_NAME}) {
      const std::string expectedEnding = property == XA_WM_ICON_NAME ? " icon" : "";
      const Read read = readBack(property);
      if (read.encoding == "STRING") {
        EXPECT_EQ(read.text, c.readAsString + expectedEnding);
      } else {
        EXPECT_EQ(read.encoding, "COMPOUND_TEXT");
        EXPECT_FALSE(c.readAsCompound.empty()) << "a Latin-1 text is stored as STRING";
        EXPECT_EQ(read.text, c.readAsCompound + expectedEnding);
      }
    }
  }
}

}  // namespace

#else

TEST(WindowNameTest, LegacyNamesReadBackAsTheTextOrItsLatin1Fallback) { GTEST_SKIP() << "built without FLTK"; }

#endif
