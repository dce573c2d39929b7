// The view-settings block: every "Info:" block of the input read, the settings
// written out and read back, which must give the same settings present and the
// same integers.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/support.h"
#include "motionfile/screeninfo.h"
#include "platform/files.h"
#include "text/tokenreader.h"

namespace {

// The caller's token buffer, as the frame-file reader has it.
constexpr std::size_t kTokenCapacity = 128;

// Reads the file token by token, offering each to readBlock.
ScreenInfo readAll(const std::string& file) {
  ScreenInfo info;
  TokenReader reader(file);
  if (!reader.isOpen()) return info;
  char token[kTokenCapacity];
  int length = reader.nextToken(token, sizeof token);
  while (length != 0) {
    char before[kTokenCapacity];
    std::memcpy(before, token, sizeof token);
    if (info.readBlock(reader, token, sizeof token)) {
      length = static_cast<int>(std::strlen(token));
      continue;
    }
    fuzz::check(std::memcmp(before, token, length + 1) == 0, "a token other than Info: is left as it was");
    length = reader.nextToken(token, sizeof token);
  }
  return info;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string file = fuzz::writeFile("input.frm", data, size);
  ScreenInfo info = readAll(file);

  std::string written = fuzz::folder() + "written.txt";
  {
    platform::TextWriter out(written);
    fuzz::check(out.isOpen(), "the block's file opens");
    fuzz::check(info.writeBlock(out) == 1, "writeBlock gives 1");
    fuzz::check(out.commit(), "the block is written");
  }
  std::string text = fuzz::readFile("written.txt");
  fuzz::check((info.presence == 0) == text.empty(), "nothing at all is written without settings");

  ScreenInfo back = readAll(written);
  fuzz::check(back.presence == info.presence, "the settings present come back");
  fuzz::check(back.MeshFlag == info.MeshFlag && back.MeshSpacing == info.MeshSpacing &&
                  back.ShowStatus == info.ShowStatus && back.ShowAttr == info.ShowAttr &&
                  back.GridFlag == info.GridFlag && back.GridSpacing == info.GridSpacing &&
                  back.RotSpacing == info.RotSpacing && back.ScaleSpacing == info.ScaleSpacing &&
                  back.CurrentFrame == info.CurrentFrame,
              "integer settings come back unchanged");
  return 0;
}
