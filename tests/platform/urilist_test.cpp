// The file names of a text/uri-list as file managers send them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/urilist.h"

namespace {

TEST(UriListTest, LocalFileUrisBecomeDecodedHostPathsAndEverythingElseIsPassedOver) {
  struct Case {
    const char* name;
    // A std::string rather than a C string, because one case has a NUL as its 16th byte, which
    // would otherwise end the text unseen.
    std::string list;
    // Expected in the order of the list. Empty means that each entry was passed over, which is not
    // reported as an error.
    std::vector<std::string> paths;
  };
  // Decoding applies to file URIs only: %E8%85%95 becomes three bytes and %2f a slash, while a
  // bare path keeps its %20. An unusable entry is skipped without losing those after it, as the
  // escaped NUL case shows.
  const Case cases[] = {
      {"lines end with CR LF", "file:///l1/ARM.FSC\r\nfile:///l1/SCENE.FRM\r\n", {"/l1/ARM.FSC", "/l1/SCENE.FRM"}},
      {"lines end with LF, the last without", "file:///a.FSC\nfile:///b.FRM", {"/a.FSC", "/b.FRM"}},
      {"escapes decoded, UTF-8 bytes too", "file:///my%20files/%E8%85%95.FSC\r\n", {"/my files/\xE8\x85\x95.FSC"}},
      {"escapes in either case", "file:///a%2fb%2Fc\r\n", {"/a/b/c"}},
      {"a % without two hex digits stands", "file:///100%.FSC\r\nfile:///x%4\r\n", {"/100%.FSC", "/x%4"}},
      {"localhost is this machine", "file://localhost/a.FSC\r\nfile://LocalHost/b.FSC\r\n", {"/a.FSC", "/b.FSC"}},
      {"another host is not", "file://server/a.FSC\r\nfile://localhost2/b.FSC\r\n", {}},
      {"file:/path without the slashes", "file:/a.FSC\r\n", {"/a.FSC"}},
      {"other schemes", "http://example.org/a.FSC\r\ntrash:///b.FSC\r\ncomputer:///c\r\n", {}},
      {"comments and empty lines", "# from a file manager\r\n\r\nfile:///a.FSC\r\n", {"/a.FSC"}},
      {"a bare path is taken as it stands", "/l1/a%20b.FSC\n", {"/l1/a%20b.FSC"}},
      {"an escaped NUL is no path", "file:///a%00b.FSC\r\nfile:///c.FSC\r\n", {"/c.FSC"}},
      {"a trailing NUL some senders add", std::string("file:///a.FSC\r\n\0", 16), {"/a.FSC"}},
      {"the scheme ignores case", "FILE:///A.FSC\r\n", {"/A.FSC"}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) {
    // The case name is printed on failure, since the lists differ in bytes that are hard to see.
    EXPECT_EQ(platform::filePathsOfUriList(c.list), c.paths) << c.name;
  }
}

}  // namespace
