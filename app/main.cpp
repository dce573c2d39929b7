// The entry function: the program's own path and resources, then start-up.
#include "app/startup.h"
#include "platform/files.h"
#include "platform/resource.h"
#include "resources/resources.h"

int main(int argc, char** argv) {
  platform::setProgramPath(platform::programFilePath(argc > 0 && argv[0] != nullptr ? argv[0] : ""));
  platform::setProgramResources(&ladderResources());
  return RunLadder();
}
