// The file names of a text/uri-list, as a file manager hands them over when
// files are dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The local files a text/uri-list names, as host paths in its order: each
// line a URI (lines end with CR LF or LF; '#' starts a comment), only
// file: URIs of this machine (no host or "localhost") kept, their percent
// escapes decoded; a bare absolute path, as some programs send, is taken as
// it stands. Other URIs, and a path that would decode to a NUL, are passed
// over.
std::vector<std::string> filePathsOfUriList(std::string_view list);

}  // namespace platform
