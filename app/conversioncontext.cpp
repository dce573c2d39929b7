// The state of one conversion run.
#include "app/conversioncontext.h"

#include <utility>

// Holds what one run shares and wires its listings into the shape store, the writer and each
// search path. conversion_ is built from the settings_ member, as the parameter is already moved
// from.
ConversionContext::ConversionContext(ToolsetSettings settings, L1Installation l1, ConversionPrompts& prompts,
                                     PathUserInterface* questions)
    : settings_(std::move(settings)),
      l1_(std::move(l1)),
      conversion_(std::make_shared<const ConversionSettings>(conversionSettingsOf(settings_))),
      prompts_(&prompts),
      questions_(questions) {
  models_.shapes.useListings(&listings_);
  writing_.listings = &listings_;
}

void ConversionContext::setWriting(const MotionWriteOptions& writing) {
  writing_ = writing;
  // The copy replaced this pointer too, so it is set again.
  writing_.listings = &listings_;
}

Path ConversionContext::searchPath() const {
  Path path;
  path.useSettings(conversion_);
  path.useQuestions(questions_);
  path.useListings(&listings_);
  return path;
}

Path ConversionContext::l1SearchPath() const {
  Path path = searchPath();
  path.append(l1_.L1MechaDir);
  return path;
}
