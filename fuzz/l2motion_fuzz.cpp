// L2 motion files: the input checked by VerifyMotionFile on a sample
// installation, as `ladder verify` and `ladder convert --verify` check a file:
// its header read line by line and by the frame-file reader (its mechas
// looked for in L2), then its body's tables row by row. The check ends with
// an outcome for any input, gives a reason exactly when it fails, and writes
// nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/verify.h"
#include "config/l1installation.h"
#include "fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string& l1Mecha = fuzz::installation();
  static const L1Installation l1 = [] {
    // The L2 mechas of the sample's conversion, so that a header naming them
    // passes on to the body. Their bytes are never read by the check.
    for (const char* mecha : {"ROBO.L2P", "ARM.L2P", "vehicles\\CAR.L2P"}) {
      fuzz::writeFile(std::string("L2\\mecha\\") + mecha, "");
    }
    return L1Installation{l1Mecha, fuzz::folder() + "L1\\motion\\", 0};
  }();
  static const std::string file = fuzz::folder() + "L2\\motion\\SCENE.L2M";
  fuzz::installUserInterface();
  fuzz::resetUserInterface();
  fuzz::writeFile("L2\\motion\\SCENE.L2M", data, size);

  const VerifyOutcome outcome = VerifyMotionFile(fuzz::settings(), l1, file, std::nullopt);
  fuzz::check(outcome.passed == outcome.reason.empty(), "a check gives a reason exactly when it fails");
  const std::string after = fuzz::readFile("L2\\motion\\SCENE.L2M");
  fuzz::check(after.size() == size && (size == 0 || after.compare(0, size, reinterpret_cast<const char*>(data), size) == 0),
              "the check leaves the file as it was");
  return 0;
}
