// The conversions' prompts: message boxes unless a run registered its own.
#include "app/conversionprompts.h"

#include "app/appstate.h"
#include "app/ladderapp.h"
#include "platform/ui.h"

namespace {

// Supplies the object that answers the conversions' questions: the registered one, else message
// boxes owned by DialogOwner. The choice is made at each conversionPrompts call, so a new
// registration counts from the next call on.
class MessageBoxPrompts : public ConversionPrompts {
 public:
  int askOverwrite(ConvertedFile, std::string_view, const std::string& question) override {
    return platform::messageBox(DialogOwner(), question, kApplicationName, platform::kMbYesNoCancel);
  }
  void reportFailure(const std::string& text) override {
    platform::messageBox(DialogOwner(), text, kApplicationName, platform::kMbOk | platform::kMbIconExclamation);
  }
};

ConversionPrompts* registered = nullptr;

}  // namespace

void setConversionPrompts(ConversionPrompts* prompts) { registered = prompts; }

ConversionPrompts& conversionPrompts() {
  // Built on first use and kept until exit.
  static MessageBoxPrompts messageBoxes;
  return registered != nullptr ? *registered : messageBoxes;
}
