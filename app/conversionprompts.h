// What the conversions ask and tell while they work: whether an existing L2
// file may be overwritten, a failure to show, and each L2 file written. The
// dialog answers through message boxes owned by DialogOwner; a run that must
// not ask (the command line) gives its context answers of its own.
#pragma once

#include <string>
#include <string_view>

enum class ConvertedFile { kMecha, kMotion };

class ConversionPrompts {
 public:
  virtual ~ConversionPrompts() = default;
  // The answer to question about the existing target: platform::kIdYes,
  // kIdNo or anything else for Cancel.
  virtual int askOverwrite(ConvertedFile kind, std::string_view target, const std::string& question) = 0;
  // A failure the user is to be told of (Shift-JIS text).
  virtual void reportFailure(const std::string& text) = 0;
  // target has just been written completely.
  virtual void written(ConvertedFile kind, std::string_view target) {
    (void)kind;
    (void)target;
  }
  // True for a run that replaces no existing L2 file (it answers every
  // overwrite question No): its writes then create their targets without
  // replacing anything, so that a file another program makes after the
  // conversion found it missing is kept as well.
  virtual bool keepsEveryExistingFile() const { return false; }
  // target, missing when the conversion looked, was there when it was to be
  // written (with keepsEveryExistingFile) and is kept as it is.
  virtual void keptExisting(ConvertedFile kind, std::string_view target) {
    (void)kind;
    (void)target;
  }
};

// The prompts of a run that reads and converts nothing (info, preview): every
// question is cancelled and no failure is told.
class UnaskedPrompts : public ConversionPrompts {
 public:
  int askOverwrite(ConvertedFile kind, std::string_view target, const std::string& question) override;
  void reportFailure(const std::string& text) override;
};

// The dialog's prompts: message boxes owned by DialogOwner.
class MessageBoxPrompts : public ConversionPrompts {
 public:
  int askOverwrite(ConvertedFile kind, std::string_view target, const std::string& question) override;
  void reportFailure(const std::string& text) override;
};
