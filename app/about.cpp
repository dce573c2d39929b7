// The about box and the reading of a module's version resource.
#include "app/about.h"

#include <cstdio>

#include "platform/format.h"
#include "platform/files.h"
#include "platform/sjis.h"

// Longest module file name the version lookup takes.
constexpr std::size_t kModuleNameCapacity = 255;
// Capacity of the version line's own text ("Version" in the resource).
constexpr std::size_t kVersionLabelCapacity = 127;

ProjectRCVersion::ProjectRCVersion(const platform::TModule* module) {
  const std::string fileName =
      module != nullptr ? module->GetModuleFileName(kModuleNameCapacity)
                        : platform::cutText(platform::programPath(), kModuleNameCapacity);
  data_ = platform::readFileVersionInfo(fileName);
  if (!data_) return;

  // The table holds a 16-bit language and a 16-bit code page, little-endian;
  // read as one 32-bit value the code page is in the high half, so the halves
  // are exchanged to put the language first.
  const std::optional<std::string> table = platform::queryVersionValue(*data_, "\\VarFileInfo\\Translation");
  if (!table || table->size() < 4) {
    data_.reset();
    return;
  }
  const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>((*table)[i])); };
  const std::uint32_t entry = byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24);
  translation_ = (entry << 16) | (entry >> 16);
}

std::optional<std::string> ProjectRCVersion::Query(std::string_view name) const {
  if (!data_) return std::nullopt;
  const std::string key = platform::formatText("\\StringFileInfo\\%08lx\\%s", static_cast<unsigned long>(translation_),
                                     std::string(name).c_str());
  return platform::queryVersionValue(*data_, key);
}

ladderAboutDlg::ladderAboutDlg(platform::TWindow* parent, int resourceId, platform::TModule* module)
    : TDialog(parent, resourceId, module) {}

ladderAboutDlg::~ladderAboutDlg() = default;

bool ladderAboutDlg::Find(int commandId) { return TDialog::Find(commandId); }

void ladderAboutDlg::SetupWindow() {
  TDialog::SetupWindow();

  platform::TModule* module = GetModule();
  if (module == nullptr) module = GetApplication();
  const ProjectRCVersion version(module);

  // The template's first line is a placeholder; the version block names the
  // program there when it describes it (an empty description keeps it too).
  const std::optional<std::string> description = version.QueryFileDescription();
  if (description && !description->empty()) platform::TStatic(this, kAboutDescriptionId).SetText(*description);
  const std::optional<std::string> productName = version.QueryProductName();
  const std::optional<std::string> productVersion = version.QueryProductVersion();
  if (productName && productVersion) {
    platform::TStatic line(this, kAboutVersionId);
    const std::string label = line.GetText(kVersionLabelCapacity);
    line.SetText(platform::formatText("%s %s %s", productName->c_str(), label.c_str(), productVersion->c_str()));
  }
  if (const std::optional<std::string> copyright = version.QueryCopyright()) {
    platform::TStatic(this, kAboutCopyrightId).SetText(*copyright);
  }
  if (const std::optional<std::string> specialBuild = version.QuerySpecialBuild()) {
    platform::TStatic(this, kAboutSpecialBuildId).SetText(*specialBuild);
  }
}
