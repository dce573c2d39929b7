// Mecha design files: the input read as a design beside the sample mechas and
// their shapes (so its units and shapes can be found), loaded through the mecha
// cache, copied and posed. The sample files stay cached from one input to the
// next; only what an input read is forgotten.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support.h"
#include "mecha/designreader.h"
#include "mecha/mechanic.h"
#include "mecha/modelstore.h"
#include "mecha/parts.h"
#include "text/path.h"

namespace {

// Parent links point to parts earlier in the same list.
void checkParts(const Mechanic& mecha) {
  std::vector<const Parts*> seen;
  for (const Parts* part = mecha.parts().first(); part != nullptr; part = part->next) {
    if (part->parent != nullptr) {
      bool earlier = false;
      for (const Parts* p : seen) earlier = earlier || p == part->parent;
      fuzz::check(earlier, "a parent is an earlier part of the same mecha");
    }
    seen.push_back(part);
  }
  fuzz::check(static_cast<int>(seen.size()) == mecha.partCount(), "the part count matches the list");
  fuzz::check(mecha.poses().count >= 0 && mecha.poses().count <= Mechanic::PoseInfo::kSlots, "at most 32 poses");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string& l1Mecha = fuzz::installation();
  // The target's caches, kept from one input to the next.
  static ModelStore store;
  fuzz::installUserInterface();
  fuzz::warmCaches(store);
  fuzz::resetUserInterface();
  fuzz::resetCaches(store);

  // The name decides the search list of the reading: a design of the L1 mecha
  // folder or a connection file of the L2 connection folder. The file of the
  // other kind is removed, so that an input reads the same whatever came before.
  bool connection = size > 0 && data[0] % 4 == 0;
  static const std::string kDesign = "L1\\mecha\\FUZZ.FSC";
  static const std::string kConnection = "L2\\connection\\FUZZ.L2C";
  fuzz::removeFile(connection ? kDesign : kConnection);
  std::string file = fuzz::writeFile(connection ? kConnection : kDesign, data, size);

  Path path = fuzz::searchPath();
  path.append(l1Mecha);
  MechaDesign design;
  bool read = readMechaDesign(file, path, design, store);
  fuzz::check(read == (size > 0), "a design file reads exactly when it has bytes");
  fuzz::check(static_cast<bool>(design.camera), "the default camera exists in every case");

  fuzz::resetCaches(store);
  Ref<Mechanic> mecha = loadMecha(connection ? "FUZZ.L2C" : "FUZZ.FSC", path, store);
  if (!mecha) {
    fuzz::check(size == 0, "a design file that opens always gives a mecha");
    fuzz::checkWarmCaches();
    fuzz::resetCaches(store);
    return 0;
  }
  checkParts(*mecha);
  Ref<Mechanic> again = loadMecha(file, path, store);
  fuzz::check(again.get() == mecha.get(), "a mecha file is read once per run");

  Ref<Mechanic> copy = Mechanic::copyOf(*mecha);
  checkParts(*copy);
  fuzz::check(copy->partCount() == mecha->partCount() && copy->hasUnits() == mecha->hasUnits(),
              "a copy has the parts of its source");

  Mechanic::Parameter pose = copy->defaultParameter();
  fuzz::check(pose.count == pose.positionCount + pose.rotationCount && pose.rotationCount == copy->partCount(),
              "the default parameter has a root position per root and a rotation per part");
  for (int slot = 0; slot < copy->poses().count; ++slot) {
    copy->applyParameter(copy->poses().parameters[slot]);
    copy->updateWireframe();
  }
  copy->applyParameter(pose);
  copy->updateWireframe();
  fuzz::checkWarmCaches();
  // What the input read goes before the next input (and before libFuzzer
  // counts the memory that outlives an input as a leak to look into).
  fuzz::resetCaches(store);
  return 0;
}
