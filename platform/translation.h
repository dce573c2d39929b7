// The language of the texts the program shows, and their catalogs.
//
// The sources write every text in English and mark it with tr() (trn() where
// it depends on a count); the catalogs po/ja.po and po/en.po, compiled with
// msgfmt and built into the program, give it in Japanese and in English.
// Japanese is the program's language unless the environment asks for English:
// the choice is made from the variables here, so neither needs a generated
// system locale, and the C and POSIX locales show Japanese too.
//
// Texts that scripts read (the console's prompt markers, the report's keys
// and codes) are not marked: they read the same in every language.
#pragma once

#include <functional>
#include <string>

namespace platform {

enum class Language { kJapanese, kEnglish };

// Reads one environment variable; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The language the environment asks for, in gettext's order: the first entry
// of the colon-separated LANGUAGE that names a language the program has, else
// the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty.
// Japanese unless that names English ("en", "en_US.UTF-8", "en_GB@euro"...).
Language languageFromEnvironment(const EnvironmentLookup& lookup);
// The same from the process's environment.
Language languageFromEnvironment();

// The language of the run's texts, Japanese until set; the program sets it
// once at its start. Tests set it around a case with ScopedLanguage.
Language programLanguage();
void setProgramLanguage(Language language);

class ScopedLanguage {
 public:
  explicit ScopedLanguage(Language language) : previous_(programLanguage()) { setProgramLanguage(language); }
  ~ScopedLanguage() { setProgramLanguage(previous_); }
  ScopedLanguage(const ScopedLanguage&) = delete;
  ScopedLanguage& operator=(const ScopedLanguage&) = delete;

 private:
  Language previous_;
};

// The text in the run's language, UTF-8; the pointer stays valid for the run.
// A text the catalog lacks is shown as it is written.
const char* tr(const char* text) __attribute__((format_arg(1)));
// The singular or plural form for `count`, by the language's plural rule.
const char* trn(const char* singular, const char* plural, unsigned long long count)
    __attribute__((format_arg(1))) __attribute__((format_arg(2)));
// tr() in Shift-JIS, for the texts that go through the Windows layer.
const char* trSjis(const char* text) __attribute__((format_arg(1)));
// Marks a text for the catalogs where it is stored (a table) and translated
// later, with tr() on the stored pointer.
constexpr const char* trLater(const char* text) { return text; }

// The system's text for an error number in the run's language, UTF-8. The
// program carries the texts of the errors it reports; any other shows its
// number and the system's own text.
std::string systemErrorText(int errorNumber);

}  // namespace platform
