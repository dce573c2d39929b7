// The language the environment chooses, and the texts and error texts shown in it.
#include "platform/translation.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

#include "platform/sjis.h"

namespace {

using platform::Language;

struct EnvironmentCase {
  std::map<std::string, std::string> variables;
  Language expected;
};

class LanguageFromEnvironmentTest : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(LanguageFromEnvironmentTest, ChoosesAsGettextReadsTheVariables) {
  const EnvironmentCase& c = GetParam();
  const auto lookup = [&](const char* name) -> const char* {
    const auto it = c.variables.find(name);
    return it == c.variables.end() ? nullptr : it->second.c_str();
  };
  EXPECT_EQ(platform::languageFromEnvironment(lookup), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Variables, LanguageFromEnvironmentTest,
    testing::Values(
        // Nothing set, C and POSIX: the program's own language.
        EnvironmentCase{{}, Language::kJapanese}, EnvironmentCase{{{"LANG", "C"}}, Language::kJapanese},
        EnvironmentCase{{{"LC_ALL", "POSIX"}}, Language::kJapanese},
        EnvironmentCase{{{"LANG", "C.UTF-8"}}, Language::kJapanese},
        // Each variable alone selects English.
        EnvironmentCase{{{"LANG", "en_US.UTF-8"}}, Language::kEnglish},
        EnvironmentCase{{{"LC_MESSAGES", "en_GB"}}, Language::kEnglish},
        EnvironmentCase{{{"LC_ALL", "en"}}, Language::kEnglish},
        EnvironmentCase{{{"LANGUAGE", "en"}}, Language::kEnglish},
        EnvironmentCase{{{"LANG", "en@quot"}}, Language::kEnglish},
        // The usual order: LC_ALL over LC_MESSAGES over LANG, an empty one
        // passed over, the first set one deciding even when it is C.
        EnvironmentCase{{{"LC_ALL", "ja_JP.UTF-8"}, {"LANG", "en_US.UTF-8"}}, Language::kJapanese},
        EnvironmentCase{{{"LC_MESSAGES", "en_US"}, {"LANG", "ja_JP"}}, Language::kEnglish},
        EnvironmentCase{{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "en_US"}}, Language::kEnglish},
        EnvironmentCase{{{"LC_MESSAGES", "C"}, {"LANG", "en_US.UTF-8"}}, Language::kJapanese},
        EnvironmentCase{{{"LANG", "fr_FR.UTF-8"}}, Language::kJapanese},
        // LANGUAGE comes first, under the C locale too (where glibc would
        // ignore it); its first language the program has wins, and one
        // without any leaves the choice to the locale variables.
        EnvironmentCase{{{"LANGUAGE", "en"}, {"LC_ALL", "C"}}, Language::kEnglish},
        EnvironmentCase{{{"LANGUAGE", "en_US:ja"}, {"LANG", "ja_JP.UTF-8"}}, Language::kEnglish},
        EnvironmentCase{{{"LANGUAGE", "ja:en"}, {"LANG", "en_US.UTF-8"}}, Language::kJapanese},
        EnvironmentCase{{{"LANGUAGE", "de:fr:en"}}, Language::kEnglish},
        EnvironmentCase{{{"LANGUAGE", "de"}, {"LANG", "en_US.UTF-8"}}, Language::kEnglish},
        EnvironmentCase{{{"LANGUAGE", ""}, {"LANG", "en_US.UTF-8"}}, Language::kEnglish},
        EnvironmentCase{{{"LANGUAGE", "::"}, {"LANG", "C"}}, Language::kJapanese},
        // A name that only begins like a language is not it.
        EnvironmentCase{{{"LANG", "eng"}}, Language::kJapanese}));

TEST(TranslationTest, TextsFollowTheRunsLanguage) {
  {
    platform::ScopedLanguage japanese(Language::kJapanese);
    EXPECT_STREQ(platform::tr("No space left on device"), "デバイスに空きがありません");
    EXPECT_EQ(platform::systemErrorText(EFBIG), "ファイルが大きすぎます");
    EXPECT_STREQ(platform::trSjis("File too large"), platform::sjis("ファイルが大きすぎます"));
    {
      platform::ScopedLanguage english(Language::kEnglish);
      EXPECT_STREQ(platform::tr("No space left on device"), "No space left on device");
      EXPECT_EQ(platform::systemErrorText(EFBIG), "File too large");
    }
    EXPECT_EQ(platform::programLanguage(), Language::kJapanese);
  }
  // A text no catalog has is shown as written, in either language.
  EXPECT_STREQ(platform::tr("no catalog has this"), "no catalog has this");
  platform::ScopedLanguage english(Language::kEnglish);
  EXPECT_STREQ(platform::tr("no catalog has this"), "no catalog has this");
}

TEST(TranslationTest, AnErrorTheProgramHasNoTextForShowsItsNumber) {
  platform::ScopedLanguage japanese(Language::kJapanese);
  const std::string text = platform::systemErrorText(EHOSTDOWN);
  EXPECT_EQ(text.rfind("システムエラー " + std::to_string(EHOSTDOWN) + " (", 0), 0u) << text;
}

}  // namespace
