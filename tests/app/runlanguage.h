// The language the built program's runs speak, set through the environment
// they inherit, for the tests that assert what a user reads.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace clitest {

// For its life, the program's runs see none of the variables that choose a
// language but LANGUAGE=language (none at all without one: the program's own
// language, Japanese); the environment is restored afterwards.
class ScopedRunLanguage {
 public:
  explicit ScopedRunLanguage(const char* language = nullptr) {
    for (Saved& variable : saved_) {
      if (const char* value = std::getenv(variable.name)) variable.value = value;
      ::unsetenv(variable.name);
    }
    if (language != nullptr) ::setenv("LANGUAGE", language, 1);
  }
  ~ScopedRunLanguage() {
    for (const Saved& variable : saved_) {
      if (variable.value) {
        ::setenv(variable.name, variable.value->c_str(), 1);
      } else {
        ::unsetenv(variable.name);
      }
    }
  }
  ScopedRunLanguage(const ScopedRunLanguage&) = delete;
  ScopedRunLanguage& operator=(const ScopedRunLanguage&) = delete;

 private:
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  Saved saved_[4] = {{"LANGUAGE", {}}, {"LC_ALL", {}}, {"LC_MESSAGES", {}}, {"LANG", {}}};
};

}  // namespace clitest
