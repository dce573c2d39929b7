// What one conversion (a mecha copied, a motion rebuilt) came to, as a value.
#pragma once

#include <string>

enum class ConversionResult {
  kWritten,    // the L2 file was written
  kKept,       // an existing L2 file was kept (the user's or the policy's "No")
  kRefused,    // nothing was written: the target or the source cannot be used
  kFailed,     // writing failed; an earlier L2 file is as it was
  kCancelled,  // the user cancelled at a question
};

struct ConversionOutcome {
  ConversionResult result = ConversionResult::kWritten;
  // What the user was told (Shift-JIS); empty when nothing went wrong.
  std::string reason;
  // The system's error number behind a refusal or failure, 0 when there is none.
  int systemError = 0;
  // A motion refused for a range past the writer's frame bound: the frames
  // it asked for; else 0.
  long long frames = 0;

  // Whether the run of conversions this one belongs to goes on: not after the
  // user cancelled, nor after the L2 motion file could not be written.
  bool goesOn() const { return result != ConversionResult::kCancelled && result != ConversionResult::kFailed; }
};
