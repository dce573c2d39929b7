// The pose parameter's text form: read, written, read again. The counts must
// hold together after every reading, and a well-formed parameter must keep its
// counts through writing and reading.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/support.h"
#include "mecha/parameter.h"
#include "platform/files.h"
#include "text/tokenreader.h"

namespace {

void checkCounts(const MechanicParameter& parameter) {
  fuzz::check(parameter.count >= 0 && parameter.count <= parameter.capacity, "count within the storage");
  fuzz::check(parameter.positionCount >= 0, "a position count is never negative");
  fuzz::check(parameter.rotationCount == parameter.count - parameter.positionCount,
              "rotation count is count - position count");
  fuzz::check(parameter.capacity == 0 || parameter.entries != nullptr, "storage behind the capacity");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string file = fuzz::writeFile("input.txt", data, size);
  TokenReader reader(file);
  if (!reader.isOpen()) return 0;

  // Parameters one after another, as the lists of a frame file hold them; the
  // storage of one reading is reused by the next.
  MechanicParameter parameter;
  MechanicParameter first;
  for (int i = 0; i < 64; ++i) {
    bool ok = parameter.read(reader);
    checkCounts(parameter);
    if (!ok) {
      fuzz::check(parameter.count == 0 && parameter.positionCount == 0, "a failed reading leaves no entries");
      break;
    }
    if (i == 0) first = parameter;
    MechanicParameter copy(parameter);
    checkCounts(copy);
    fuzz::check(copy.count == parameter.count, "a copy has the entries of its source");
  }

  std::string written = fuzz::folder() + "written.txt";
  {
    platform::TextWriter out(written);
    first.write(out);
    fuzz::check(out.commit(), "the parameter is written");
  }
  TokenReader again(written);
  fuzz::check(again.isOpen(), "a written parameter is never empty");
  MechanicParameter back;
  fuzz::check(back.read(again), "a written parameter reads back");
  checkCounts(back);
  fuzz::check(back.count == first.count && back.positionCount == std::min(first.positionCount, first.count),
              "a written parameter comes back with the entries it has");
  return 0;
}
