// The choice of the backend by the environment: a display named by DISPLAY or
// WAYLAND_DISPLAY, and the console whenever the graphical backend cannot
// open one.
#include "platform/backendchoice.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/consolebackend.h"

namespace {

TEST(BackendChoiceTest, ADisplayIsNamedByEitherVariableWhenNotEmpty) {
  const struct {
    const char* display;
    const char* waylandDisplay;
    bool expected;
  } cases[] = {
      {nullptr, nullptr, false}, {"", "", false},           {":0", nullptr, true},
      {nullptr, "wayland-0", true}, {"", "wayland-0", true}, {":1", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::displayNamed(c.display, c.waylandDisplay), c.expected)
        << (c.display ? c.display : "(unset)") << " " << (c.waylandDisplay ? c.waylandDisplay : "(unset)");
  }
}

TEST(BackendChoiceTest, NoGraphicalBackendWithoutADisplayThatOpens) {
  EXPECT_EQ(platform::openGraphicalBackend(nullptr, nullptr), nullptr);
  EXPECT_EQ(platform::openGraphicalBackend("", ""), nullptr);
  // The backend speaks X11: a Wayland socket alone is no display for it.
  EXPECT_EQ(platform::openGraphicalBackend(nullptr, "wayland-0"), nullptr);
  // A display without a server: the program goes on with the console.
  EXPECT_EQ(platform::openGraphicalBackend(":65531", nullptr), nullptr);
}

TEST(BackendChoiceTest, TheDefaultIsTheConsoleWhenTheEnvironmentNamesNoDisplay) {
  if (platform::displayNamed(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"))) {
    GTEST_SKIP() << "this environment names a display";
  }
  EXPECT_EQ(&platform::defaultUiBackend(), &platform::standardConsoleBackend());
}

}  // namespace
