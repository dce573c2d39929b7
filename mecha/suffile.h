// Shape files (*.SUF): the cached reading of one file with its named objects,
// and getShape, through which parts obtain their shapes.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mecha/object.h"
#include "mecha/ref.h"

namespace platform {
class FolderListings;
}

// One shape file as read: up to kMaxObjects valid objects in file order. It
// holds one reference to each object.
class SufFile {
 public:
  static constexpr std::size_t kMaxObjects = 31;
  // Longest shape-file name kept: 127 bytes. getShape refuses longer names,
  // since a cut name would name another file.
  static constexpr std::size_t kFileNameCapacity = 127;

  // Reads the file: a sequence of "obj" objects; the first token that is not
  // "obj" ends the reading, and so does the 31st valid object. Invalid objects
  // are dropped and take no slot.
  explicit SufFile(std::string_view fileName, platform::FolderListings* listings = nullptr);

  const std::string& fileName() const { return fileName_; }
  const std::vector<Ref<Object>>& objects() const { return objects_; }
  bool empty() const { return objects_.empty(); }

  // The first object, or the first whose name equals objectName ignoring case
  // (names compared to their significant 31 bytes); null when there is none.
  Object* find(std::optional<std::string_view> objectName) const;

 private:
  std::string fileName_;
  std::vector<Ref<Object>> objects_;
};

// The shape files read in this run, newest first. The key is the file name as
// passed, compared ignoring ASCII case; a file that yields no object is not kept.
class ShapeCache {
 public:
  // The cached reading of fileName, reading it when it is not cached; null
  // when the file yields no object.
  const SufFile* fetch(std::string_view fileName);
  // The run's folder listings the files are opened through (not owned; null:
  // folders are read afresh).
  void useListings(platform::FolderListings* listings) { listings_ = listings; }
  std::size_t size() const { return files_.size(); }
  // Forgets every file (releasing its objects); for tests.
  void clear() { files_.clear(); }
  // Forgets every file but the `count` oldest (see MechaCache::keepOldest).
  void keepOldest(std::size_t count) {
    if (count < files_.size()) files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(count), files_.end());
  }

 private:
  std::vector<std::unique_ptr<SufFile>> files_;  // oldest first
  platform::FolderListings* listings_ = nullptr;
};

// The shape objectName (without one: the first object) of the shape file
// fileName, a resolved full name that must end in ".SUF" (any case) and be at
// most 127 bytes long; nothing otherwise, or when the file or object is not
// there. The file is read once into shapes. The result carries one reference
// for the caller.
Ref<Object> getShape(ShapeCache& shapes, std::string_view fileName,
                     std::optional<std::string_view> objectName = std::nullopt);
