// The about box and the reading of a module's version resource.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui.h"
#include "platform/version.h"

// The version resource of a module's file, with the first entry of its
// translation table (language in the high 16 bits, code page in the low).
class ProjectRCVersion {
 public:
  // module null: the running program's own file.
  explicit ProjectRCVersion(const platform::TModule* module);

  std::optional<std::string> QueryFileDescription() const { return Query("FileDescription"); }
  std::optional<std::string> QueryProductName() const { return Query("ProductName"); }
  std::optional<std::string> QueryProductVersion() const { return Query("ProductVersion"); }
  std::optional<std::string> QueryCopyright() const { return Query("LegalCopyright"); }
  std::optional<std::string> QuerySpecialBuild() const { return Query("SpecialBuild"); }

  std::uint32_t Translation() const { return translation_; }
  bool HasData() const { return data_.has_value(); }

 private:
  // A value of the string table of the translation; nothing without data or
  // without such a value.
  std::optional<std::string> Query(std::string_view name) const;

  std::optional<platform::VersionData> data_;
  std::uint32_t translation_ = 0;
};

// The about box, dialog resource 22000: the program's description, product
// name and version, copyright and special-build note from the program's
// version resource.
class ladderAboutDlg : public platform::TDialog {
 public:
  ladderAboutDlg(platform::TWindow* parent, int resourceId, platform::TModule* module = nullptr);
  ~ladderAboutDlg() override;

  bool Find(int commandId) override;

 protected:
  void SetupWindow() override;
};

// Control ids of the about box.
inline constexpr int kAboutDescriptionId = 22004;
inline constexpr int kAboutVersionId = 22001;
inline constexpr int kAboutCopyrightId = 22002;
inline constexpr int kAboutSpecialBuildId = 22003;
