// The entry function: the program's own path and resources, then the command
// line when there are arguments, else start-up of the dialog.
#include <iostream>
#include <string>
#include <vector>

#include "app/commandline.h"
#include "app/startup.h"
#include "platform/files.h"
#include "platform/stopsignals.h"
#include "platform/resource.h"
#include "platform/translation.h"
#include "resources/resources.h"

int main(int argc, char** argv) {
  platform::setProgramPath(platform::programFilePath(argc > 0 && argv[0] != nullptr ? argv[0] : ""));
  // The language first: every text shown from here on is in it.
  platform::setProgramLanguage(platform::languageFromEnvironment());
  platform::setProgramResources(&ladderResources());
  if (argc > 1) {
    const int status = RunCommandLine(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
    // A batch stopped by a signal has said what it did; it now ends as the
    // signal would have ended it.
    if (const int signalNumber = platform::stopSignal()) platform::endAsSignalled(signalNumber);
    return status;
  }
  return RunLadder();
}
