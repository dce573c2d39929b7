// One conversion run: what the dialog, the command line and verify each build
// and pass down to the reading, the mecha loading, the copies, the
// conversions and the writer. Nothing below app/ keeps any of it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/conversionprompts.h"
#include "config/l1installation.h"
#include "config/settings.h"
#include "mecha/modelstore.h"
#include "motionfile/motionwriter.h"
#include "platform/folderlistings.h"
#include "text/path.h"

class ConversionContext {
 public:
  // prompts and questions are not owned and must outlive the context;
  // questions may be null (nothing missing is asked about).
  ConversionContext(ToolsetSettings settings, L1Installation l1, ConversionPrompts& prompts,
                    PathUserInterface* questions);
  ConversionContext(const ConversionContext&) = delete;
  ConversionContext& operator=(const ConversionContext&) = delete;

  const ToolsetSettings& settings() const { return settings_; }
  const L1Installation& l1() const { return l1_; }
  // What the reading and writing take from the settings, made once.
  const ConversionSettings& conversion() const { return *conversion_; }
  ConversionPrompts& prompts() const { return *prompts_; }
  PathUserInterface* questions() const { return questions_; }

  // The mechas and shapes read in the run, and the reading's memory budget.
  ModelStore& models() { return models_; }
  // How the run's motions are written: the writer's threads and the pool
  // they come from (none: each write starts its own).
  const MotionWriteOptions& writing() const { return writing_; }
  void setWriting(const MotionWriteOptions& writing);
  // The folders listed in the run, each read once and kept up to date by the
  // run's own writes; the dialog drops them after each conversion, since the
  // user may change files between clicks.
  platform::FolderListings& listings() const { return listings_; }

  // An empty search list carrying the run's settings and questions.
  Path searchPath() const;
  // The list the L1 frame files' mechas are looked up along: the L1 mecha
  // folder, then (added by the reader) the L2 one.
  Path l1SearchPath() const;

 private:
  ToolsetSettings settings_;
  L1Installation l1_;
  std::shared_ptr<const ConversionSettings> conversion_;
  ConversionPrompts* prompts_;
  PathUserInterface* questions_;
  mutable platform::FolderListings listings_;  // a cache: looking up changes no result
  ModelStore models_;
  MotionWriteOptions writing_;
};
