// The temporary files that the writes make beside their targets and rename
// over them; for the file operations' own sources. Each is listed, from its
// creation until it is renamed or removed, where a handler of SIGINT, SIGTERM,
// SIGHUP and SIGPIPE removes it before the signal takes its default course.
#pragma once

#include <optional>
#include <string>

namespace platform {
class FolderListings;
}

namespace platform::detail {

// A temporary file beside `targetHost` with the mode the target is to have
// (its permission bits when it is a regular file, else 0666 less the umask,
// with group and other bits no wider than those of sourceMode, the mode of
// the file it is made from, when given); returns its descriptor, -1 on
// failure (errno tells). The first one made in a folder in a run first
// removes the ones that writers now gone left there (and takes them out of
// `listings`, when given).
int createTemporaryBeside(const std::string& targetHost, std::string& temporaryHost,
                          FolderListings* listings = nullptr, std::optional<unsigned> sourceMode = std::nullopt);
// The temporary file is renamed: it is no longer removed on a signal.
void releasePending(const std::string& host);
// Removes the temporary file, ends its listing for the signal handler and
// takes it out of `listings`, when given.
void removeTemporary(const std::string& host, FolderListings* listings = nullptr);
// The temporary file was renamed over targetHost: it is no longer removed on
// a signal, and `listings` (when given) see the target in its place.
void renamedTemporary(const std::string& temporaryHost, const std::string& targetHost, FolderListings* listings);
// Gives the temporary file the name targetHost unless something has that name:
// 0 when it now does, EEXIST when something was there (the temporary file is
// then left as it was), else the error number. renameat2 with
// RENAME_NOREPLACE, and where the file system has none a new link and the
// temporary name removed; where it has neither, a look and a rename, the one
// way left that cannot be atomic.
int renameWithoutReplacing(const std::string& temporaryHost, const std::string& targetHost);

// While deferred, the handler only notes the first of these signals (see
// platform/stopsignals.h); the handlers are installed first.
void deferCleanupSignals(bool defer);
// The signal noted, 0 when none was.
int deferredCleanupSignal();
// Notes signalNumber as if it had come, unless one was noted already.
void noteCleanupSignal(int signalNumber);

}  // namespace platform::detail
