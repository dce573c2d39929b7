// The folder listings of one conversion run: each folder that a lookup must
// search ignoring case is read once, and later lookups find names in it by a
// hash of their folded form instead of reading the folder again.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {

// Owned by one run and handed to the file operations (toHostPath and the
// others take it as their last argument; null there reads the folder on
// every lookup). Safe to use from several threads at once; a folder being
// read by one thread is waited for by the others, so each is read once.
//
// A listing is what the folder held when it was read, changed since then only
// by the program's own writes made through the operations given this object
// (a committed TextWriter, copyFile, createDirectory, deleteFile add or
// remove their entry at once). Entries that other processes add or remove
// later are not seen until clear(); names that exist as spelled are still
// found, since the lookups test those on the disk first.
//
// Folders are told apart by their device and inode, so every spelling of a
// path to one folder (through ".", "..", or a symbolic link) shares a listing.
// An absolute spelling once looked at keeps naming the same folder for the
// run (the program removes and renames no folders), so a lookup through it
// looks at the folder no more.
class FolderListings {
 public:
  FolderListings();
  ~FolderListings();
  FolderListings(const FolderListings&) = delete;
  FolderListings& operator=(const FolderListings&) = delete;

  // The entry of the host folder `folder` ("" for the current one) whose name
  // equals `name` ignoring ASCII case, the first in byte order when several
  // do; empty when none does or the folder cannot be read.
  std::string matchIgnoringCase(const std::string& folder, std::string_view name);
  // The same answer, but only from a listing already read in this run through
  // the absolute host folder `folder` spelled exactly so: nothing when there
  // is none (the folder is not known by that spelling, or its reading failed),
  // and then the caller looks at the disk.
  std::optional<std::string> matchInListedFolder(const std::string& folder, std::string_view name);

  // The program made, or removed, the entry a host path names; the listing
  // of its folder, when there is one, follows at once.
  void entryAdded(const std::string& host);
  void entryRemoved(const std::string& host);

  // Folders read since construction or the last clear().
  long listingsRead() const;
  // Forgets every listing: the next lookup in a folder reads it again.
  void clear();

 private:
  struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId&) const = default;
  };
  struct FolderIdHash {
    std::size_t operator()(const FolderId& id) const;
  };
  struct Listing;

  // The entry of `host`'s folder changes: `added` tells which way.
  void entryChanged(const std::string& host, bool added);
  // The identity of the host folder `folder`: remembered for an absolute
  // spelling looked at before, else looked at now; false when it cannot be.
  bool folderId(const char* folder, FolderId& id);
  // The listing of `id`, read now (from `folder`) when it is not known; null
  // when it cannot be read. Called and returns with `lock` held.
  std::shared_ptr<Listing> listingOf(const FolderId& id, const char* folder, std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::condition_variable listed_;  // a listing became ready or failed
  std::unordered_map<FolderId, std::shared_ptr<Listing>, FolderIdHash> folders_;
  std::unordered_map<std::string, FolderId> idsBySpelling_;  // absolute host folders
  long listingsRead_ = 0;
};

}  // namespace platform
