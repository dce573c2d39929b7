// The dialog's prompts, message boxes, and those of a run that asks nothing.
#include "app/conversionprompts.h"

#include "app/appstate.h"
#include "app/ladderapp.h"
#include "platform/ui.h"

// Answers a conversion's overwrite question either with Cancel, for a run that asks nothing, or
// with the button pressed in a message box owned by the dialog; failures are dropped or shown
// likewise.
int UnaskedPrompts::askOverwrite(ConvertedFile, std::string_view, const std::string&) { return platform::kIdCancel; }

void UnaskedPrompts::reportFailure(const std::string&) {}

int MessageBoxPrompts::askOverwrite(ConvertedFile, std::string_view, const std::string& question) {
  return platform::messageBox(DialogOwner(), question, kApplicationName, platform::kMbYesNoCancel);
}

void MessageBoxPrompts::reportFailure(const std::string& text) {
  platform::messageBox(DialogOwner(), text, kApplicationName, platform::kMbOk | platform::kMbIconExclamation);
}
