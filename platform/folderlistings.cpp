// Folder listings read once per run, searched ignoring case through a hash.
#include "platform/folderlistings.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/hostcalls.h"
#include "platform/hostpath.h"
#include "platform/sjis.h"

namespace platform {

namespace {

// Every name of a folder under its folded form; the names that fold alike
// (robo.fsc, ROBO.FSC) in byte order, so the first is the one a lookup takes.
using NamesByFold = std::unordered_map<std::string, std::vector<std::string>>;

void addName(NamesByFold& names, const std::string& name) {
  std::vector<std::string>& variants = names[foldIgnoringCase(name)];
  auto place = std::lower_bound(variants.begin(), variants.end(), name);
  if (place == variants.end() || *place != name) variants.insert(place, name);
}

void removeName(NamesByFold& names, const std::string& name) {
  auto found = names.find(foldIgnoringCase(name));
  if (found == names.end()) return;
  std::vector<std::string>& variants = found->second;
  variants.erase(std::remove(variants.begin(), variants.end(), name), variants.end());
  if (variants.empty()) names.erase(found);
}

// The first in byte order of the names that fold as `name` does; empty when none does.
std::string firstMatch(const NamesByFold& names, std::string_view name) {
  auto found = names.find(foldIgnoringCase(name));
  if (found == names.end()) return {};
  return found->second.front();
}

// Every entry of the folder, "." and ".." among them as the system gives
// them; false when it cannot be read.
bool readFolder(const char* folder, NamesByFold& names) {
  host::Directory* dir = host::openDirectory(folder);
  if (!dir) return false;
  while (const char* entry = host::nextEntry(dir)) addName(names, entry);
  host::closeDirectory(dir);
  return true;
}

}  // namespace

// A folder's listing. The thread that reads it does so without the lock; the
// others that want it meanwhile wait for its state to leave kReading. What
// the program changes in the folder during the reading may or may not be in
// what the reading sees, so those changes are kept and made again on the
// result, in their order: each one is true of the folder after it was made.
struct FolderListings::Listing {
  enum class State { kReading, kReady, kFailed };
  State state = State::kReading;
  NamesByFold names;
  std::vector<std::pair<std::string, bool>> changesWhileReading;  // name, added
};

std::size_t FolderListings::FolderIdHash::operator()(const FolderId& id) const {
  return std::hash<unsigned long long>()(static_cast<unsigned long long>(id.inode)) * 31 +
         std::hash<unsigned long long>()(static_cast<unsigned long long>(id.device));
}

FolderListings::FolderListings() = default;
FolderListings::~FolderListings() = default;

bool FolderListings::folderId(const char* folder, FolderId& id) {
  const bool absolute = folder[0] == '/';
  if (absolute) {
    const std::lock_guard lock(mutex_);
    auto known = idsBySpelling_.find(folder);
    if (known != idsBySpelling_.end()) {
      id = known->second;
      return true;
    }
  }
  struct stat st;
  // A folder that cannot be looked at cannot be read either.
  if (host::stat(folder, &st) != 0) return false;
  id = FolderId{st.st_dev, st.st_ino};
  if (absolute) {
    const std::lock_guard lock(mutex_);
    idsBySpelling_.emplace(folder, id);
  }
  return true;
}

std::shared_ptr<FolderListings::Listing> FolderListings::listingOf(const FolderId& id, const char* folder,
                                                                   std::unique_lock<std::mutex>& lock) {
  std::shared_ptr<Listing> listing;
  auto known = folders_.find(id);
  if (known != folders_.end()) {
    listing = known->second;
    listed_.wait(lock, [&] { return listing->state != Listing::State::kReading; });
  } else {
    listing = std::make_shared<Listing>();
    folders_.emplace(id, listing);
    lock.unlock();
    NamesByFold names;
    const bool read = readFolder(folder, names);
    lock.lock();
    // A clear() meanwhile dropped this listing: it still answers this lookup
    // and those waiting for it, and is counted no more.
    known = folders_.find(id);
    const bool kept = known != folders_.end() && known->second == listing;
    if (read) {
      listing->names = std::move(names);
      for (const auto& [changed, added] : listing->changesWhileReading) {
        if (added) {
          addName(listing->names, changed);
        } else {
          removeName(listing->names, changed);
        }
      }
      listing->changesWhileReading.clear();
      listing->state = Listing::State::kReady;
      if (kept) ++listingsRead_;
    } else {
      // Not kept: a later lookup tries the folder again, as without listings.
      listing->state = Listing::State::kFailed;
      if (kept) folders_.erase(known);
    }
    listed_.notify_all();
  }
  if (listing->state != Listing::State::kReady) return nullptr;
  return listing;
}

std::string FolderListings::matchIgnoringCase(const std::string& folder, std::string_view name) {
  const char* hostFolder = folder.empty() ? "." : folder.c_str();
  FolderId id;
  if (!folderId(hostFolder, id)) return {};
  std::unique_lock lock(mutex_);
  std::shared_ptr<Listing> listing = listingOf(id, hostFolder, lock);
  if (!listing) return {};
  return firstMatch(listing->names, name);
}

std::optional<std::string> FolderListings::matchInListedFolder(const std::string& folder, std::string_view name) {
  std::unique_lock lock(mutex_);
  auto spelled = idsBySpelling_.find(folder);
  if (spelled == idsBySpelling_.end()) return std::nullopt;
  auto known = folders_.find(spelled->second);
  if (known == folders_.end()) return std::nullopt;
  std::shared_ptr<Listing> listing = known->second;
  listed_.wait(lock, [&] { return listing->state != Listing::State::kReading; });
  if (listing->state != Listing::State::kReady) return std::nullopt;
  return firstMatch(listing->names, name);
}

void FolderListings::entryAdded(const std::string& host) { entryChanged(host, true); }
void FolderListings::entryRemoved(const std::string& host) { entryChanged(host, false); }

void FolderListings::entryChanged(const std::string& host, bool added) {
  std::string path = host;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::string name = detail::hostNameOf(path);
  if (name.empty() || name == "." || name == "..") return;
  const std::string folder = detail::hostFolderOf(path);
  struct stat st;
  if (host::stat(folder.c_str(), &st) != 0) return;

  const std::lock_guard lock(mutex_);
  auto known = folders_.find(FolderId{st.st_dev, st.st_ino});
  if (known == folders_.end()) return;
  Listing& listing = *known->second;
  if (listing.state == Listing::State::kReading) {
    listing.changesWhileReading.emplace_back(name, added);
  } else if (added) {
    addName(listing.names, name);
  } else {
    removeName(listing.names, name);
  }
}

long FolderListings::listingsRead() const {
  const std::lock_guard lock(mutex_);
  return listingsRead_;
}

void FolderListings::clear() {
  const std::lock_guard lock(mutex_);
  folders_.clear();
  idsBySpelling_.clear();
  listingsRead_ = 0;
}

}  // namespace platform
