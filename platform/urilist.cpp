// The file names of a text/uri-list.
#include "platform/urilist.h"

#include <optional>

#include "platform/sjis.h"

namespace platform {

namespace {

int hexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

// The path with its %XX escapes decoded; a '%' not followed by two hex digits
// stands for itself, as file managers leave it.
std::optional<std::string> percentDecoded(std::string_view path) {
  std::string decoded;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size()) {
      const int high = hexValue(path[i + 1]);
      const int low = hexValue(path[i + 2]);
      if (high >= 0 && low >= 0) {
        const char byte = static_cast<char>(high * 16 + low);
        if (byte == '\0') return std::nullopt;
        decoded += byte;
        i += 2;
        continue;
      }
    }
    decoded += path[i];
  }
  return decoded;
}

// The path part of a file: URI of this machine, still escaped, or nothing.
std::optional<std::string_view> localPath(std::string_view uri) {
  if (!startsWithIgnoreCase(uri, "file:")) return std::nullopt;
  uri.remove_prefix(5);
  if (uri.substr(0, 2) != "//") return !uri.empty() && uri.front() == '/' ? std::optional(uri) : std::nullopt;
  uri.remove_prefix(2);
  const std::size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = uri.substr(0, slash);
  if (!host.empty() && !(host.size() == 9 && startsWithIgnoreCase(host, "localhost"))) return std::nullopt;
  return uri.substr(slash);
}

}  // namespace

std::vector<std::string> filePathsOfUriList(std::string_view list) {
  std::vector<std::string> paths;
  while (!list.empty()) {
    const std::size_t end = list.find('\n');
    std::string_view line = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\0')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    // A bare path is not a URI: it is taken as it stands.
    if (line.front() == '/') {
      paths.emplace_back(line);
      continue;
    }
    const std::optional<std::string_view> path = localPath(line);
    if (!path) continue;
    if (std::optional<std::string> decoded = percentDecoded(*path)) paths.push_back(std::move(*decoded));
  }
  return paths;
}

}  // namespace platform
