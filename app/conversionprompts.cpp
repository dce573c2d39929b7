// The dialog's prompts: message boxes.
#include "app/conversionprompts.h"

#include "app/appstate.h"
#include "app/ladderapp.h"
#include "platform/ui.h"

int MessageBoxPrompts::askOverwrite(ConvertedFile, std::string_view, const std::string& question) {
  return platform::messageBox(DialogOwner(), question, kApplicationName, platform::kMbYesNoCancel);
}

void MessageBoxPrompts::reportFailure(const std::string& text) {
  platform::messageBox(DialogOwner(), text, kApplicationName, platform::kMbOk | platform::kMbIconExclamation);
}
