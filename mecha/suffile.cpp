// Reading shape files and the cache of them.
#include "mecha/suffile.h"

#include "mecha/token.h"
#include "platform/sjis.h"
#include "text/tokenreader.h"

// Turns a shape-file name into a counted object: getShape checks the name, fetch finds the cached
// SufFile or has this constructor parse one, and find picks the object. A file that cannot be
// opened just stays without objects, which fetch turns into null.
SufFile::SufFile(std::string_view fileName, platform::FolderListings* listings)
    : fileName_(platform::cutText(fileName, kFileNameCapacity)) {
  TokenReader reader(fileName_, listings);
  if (!reader.isOpen()) return;
  Token<128> token;
  while (objects_.size() < kMaxObjects) {
    if (!token.read(reader) || !token.is("obj")) break;
    Ref<Object> object = Object::read(reader);
    if (!object->isValid()) continue;
    object->setSourceFile(fileName_);
    objects_.push_back(std::move(object));
  }
}

Object* SufFile::find(std::optional<std::string_view> objectName) const {
  if (objects_.empty()) return nullptr;
  // Only an absent name means the first object; an empty one is looked up like any other.
  if (!objectName) return objects_.front().get();
  std::string wanted = Object::significantName(*objectName);
  for (const Ref<Object>& object : objects_) {
    if (platform::equalsIgnoreCase(object->name(), wanted)) return object.get();
  }
  return nullptr;
}

const SufFile* ShapeCache::fetch(std::string_view fileName) {
  for (auto file = files_.rbegin(); file != files_.rend(); ++file) {
    if (platform::equalsIgnoreCase((*file)->fileName(), fileName)) return file->get();
  }
  auto file = std::make_unique<SufFile>(fileName, listings_);
  // Nothing is remembered about an empty file, so the next request reads it again.
  if (file->empty()) return nullptr;
  files_.push_back(std::move(file));
  // Growth of files_ moves only the owning pointers, so this address holds until clear() or
  // keepOldest() drops the entry.
  return files_.back().get();
}

Ref<Object> getShape(ShapeCache& shapes, std::string_view fileName, std::optional<std::string_view> objectName) {
  if (fileName.size() < 4 || !platform::endsWithIgnoreCase(fileName, ".SUF")) return nullptr;
  if (fileName.size() > SufFile::kFileNameCapacity) return nullptr;
  const SufFile* file = shapes.fetch(fileName);
  if (file == nullptr) return nullptr;
  // find lends a pointer; the added reference keeps the shape alive after the cache forgets its
  // file.
  return Ref<Object>::share(file->find(objectName));
}
