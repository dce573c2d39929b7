// Look-up in the resource table and the registration of the program's table.
#include "platform/resource.h"

namespace platform {

namespace {

const ResourceTable* registeredResources = nullptr;

}  // namespace

const DialogTemplate* ResourceTable::findDialog(int id) const {
  for (const DialogTemplate& dialog : dialogs) {
    if (dialog.id == id) return &dialog;
  }
  return nullptr;
}

const IconResource* ResourceTable::findIcon(int id) const {
  for (const IconResource& icon : icons) {
    if (icon.id == id) return &icon;
  }
  return nullptr;
}

void setProgramResources(const ResourceTable* resources) { registeredResources = resources; }

const ResourceTable* programResources() { return registeredResources; }

}  // namespace platform
