// The catalogs are read with Boost.Locale's gettext reader from the bytes
// built into the program (generated/catalogs.inc, compiled from po/*.po), so
// the program finds them wherever it is installed and needs no system locale.
#include "platform/translation.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <mutex>
#include <string_view>
#include <vector>

#include <boost/locale/gnu_gettext.hpp>
#include <boost/locale/message.hpp>

#include "platform/format.h"
#include "platform/sjis.h"

namespace platform {
namespace {

#include "catalogs.inc"

constexpr const char* kDomain = "ladder";
constexpr const char* kCatalogFolder = "catalogs";

// Atomic, so that one thread may set the language while others translate; it is Japanese until
// setProgramLanguage is called.
std::atomic<Language> runLanguage{Language::kJapanese};

// The length is the array's size, since a compiled catalog holds zero bytes that would end a C
// string early.
std::string_view catalogBytes(Language language) {
  return language == Language::kEnglish ? std::string_view(kEnglishCatalog, sizeof kEnglishCatalog)
                                        : std::string_view(kJapaneseCatalog, sizeof kJapaneseCatalog);
}

const char* languageCode(Language language) { return language == Language::kEnglish ? "en" : "ja"; }

// Hands the reader the built-in catalog it asks for by file name.
std::vector<char> builtInCatalog(const std::string& fileName, const std::string& /*encoding*/) {
  for (Language language : {Language::kJapanese, Language::kEnglish}) {
    // For English this is "catalogs/en/LC_MESSAGES/ladder.mo", the name the reader builds from the
    // folder, language and domain that catalog() gives it. Both places must use the same
    // constants, or no name would match.
    const std::string expected =
        std::string(kCatalogFolder) + "/" + languageCode(language) + "/LC_MESSAGES/" + kDomain + ".mo";
    if (fileName != expected) continue;
    const std::string_view bytes = catalogBytes(language);
    return std::vector<char>(bytes.begin(), bytes.end());
  }
  // No bytes tell the reader that there is no such catalog.
  return {};
}

using MessageFacet = boost::locale::message_format<char>;

// The catalog of one language, read once for the run; nullptr if it cannot be
// read, which leaves the texts as they are written.
const MessageFacet* catalog(Language language) {
  // One flag for each language, so a catalog is read when first asked for, and threads that ask at
  // the same time wait for that one reading.
  static std::once_flag once[2];
  // A facet belongs to the locale that holds it.
  static std::locale locales[2];
  static const MessageFacet* facets[2];
  const int slot = language == Language::kEnglish ? 1 : 0;
  std::call_once(once[slot], [&] {
    boost::locale::gnu_gettext::messages_info info;
    info.language = languageCode(language);
    info.encoding = "UTF-8";
    info.paths.push_back(kCatalogFolder);
    info.domains.push_back(boost::locale::gnu_gettext::messages_info::domain(kDomain));
    info.callback = builtInCatalog;
    // Caught inside the call_once: an exception that left it would keep the flag unset, and every
    // later text would try the reading again. use_facet throws too when the locale has no such
    // facet.
    try {
      locales[slot] = std::locale(std::locale::classic(), boost::locale::gnu_gettext::create_messages_facet<char>(info));
      facets[slot] = &std::use_facet<MessageFacet>(locales[slot]);
    } catch (const std::exception&) {
      facets[slot] = nullptr;
    }
  });
  return facets[slot];
}

// The language a locale name such as "en_US.UTF-8" or "ja" names, if the
// program has it.
bool namesLanguage(std::string_view name, Language& language) {
  // "en_US.UTF-8" is cut to "en"; without a separator find_first_of gives npos and the whole name
  // is compared. The match is exact, so "EN" or "en-US" names no language here.
  const std::size_t end = name.find_first_of("_.@");
  const std::string_view code = name.substr(0, end);
  if (code == "en") {
    language = Language::kEnglish;
    return true;
  }
  if (code == "ja") {
    language = Language::kJapanese;
    return true;
  }
  return false;
}

}  // namespace

// LANGUAGE goes first, as a list in order of preference whose unknown entries are passed over;
// only when it names neither language do the single-valued variables count.
Language languageFromEnvironment(const EnvironmentLookup& lookup) {
  if (const char* list = lookup("LANGUAGE"); list != nullptr) {
    std::string_view rest = list;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      Language language;
      // With "fr:en_GB:ja", "fr" is passed over and "en_GB" gives English before "ja" is looked
      // at. An empty entry matches nothing.
      if (namesLanguage(rest.substr(0, colon), language)) return language;
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = lookup(name);
    if (value == nullptr || *value == '\0') continue;
    Language language;
    // The first variable that is set and not empty decides, even for a language the program lacks:
    // LC_ALL "de_DE" with LANG "en_US" gives Japanese.
    return namesLanguage(value, language) ? language : Language::kJapanese;
  }
  return Language::kJapanese;
}

Language languageFromEnvironment() {
  return languageFromEnvironment([](const char* name) -> const char* { return std::getenv(name); });
}

// Relaxed order is enough, as no other data is handed over with the value; the catalogs are
// guarded by their own call_once.
Language programLanguage() { return runLanguage.load(std::memory_order_relaxed); }
void setProgramLanguage(Language language) { runLanguage.store(language, std::memory_order_relaxed); }

const char* tr(const char* text) {
  const MessageFacet* facet = catalog(programLanguage());
  // An empty text is never looked up, because gettext catalogs keep their header under the empty
  // key.
  if (facet == nullptr || text == nullptr || *text == '\0') return text;
  const char* translated = facet->get(0, nullptr, text);
  // A translation lies in the catalog, which its static locale holds until the program exits;
  // without one the caller gets its own pointer back, good only as long as text is.
  return translated != nullptr ? translated : text;
}

const char* trn(const char* singular, const char* plural, unsigned long long count) {
  const MessageFacet* facet = catalog(programLanguage());
  // The reader takes an int; counts beyond it take the form of its largest.
  const int n = count > 2147483647ULL ? 2147483647 : static_cast<int>(count);
  if (facet != nullptr) {
    // The catalog's own plural rule picks the form for n.
    if (const char* translated = facet->get(0, nullptr, singular, n)) return translated;
  }
  // Without a translation the English rule holds: 1 takes the singular, 0 and 2 the plural.
  return count == 1 ? singular : plural;
}

const char* trSjis(const char* text) { return sjis(tr(text)); }

// strerror knows nothing of the program's language, so the errors listed here have their texts
// looked up through tr.
std::string systemErrorText(int errorNumber) {
  switch (errorNumber) {
    case EPERM: return tr("Operation not permitted");
    case ENOENT: return tr("No such file or directory");
    case EIO: return tr("Input/output error");
    case ENXIO: return tr("No such device or address");
    case E2BIG: return tr("Argument list too long");
    case EBADF: return tr("Bad file descriptor");
    case EAGAIN: return tr("Resource temporarily unavailable");
    case ENOMEM: return tr("Cannot allocate memory");
    case EACCES: return tr("Permission denied");
    case EFAULT: return tr("Bad address");
    case EBUSY: return tr("Device or resource busy");
    case EEXIST: return tr("File exists");
    case EXDEV: return tr("Invalid cross-device link");
    case ENODEV: return tr("No such device");
    case ENOTDIR: return tr("Not a directory");
    case EISDIR: return tr("Is a directory");
    case EINVAL: return tr("Invalid argument");
    case ENFILE: return tr("Too many open files in system");
    case EMFILE: return tr("Too many open files");
    case ETXTBSY: return tr("Text file busy");
    case EFBIG: return tr("File too large");
    case ENOSPC: return tr("No space left on device");
    case ESPIPE: return tr("Illegal seek");
    case EROFS: return tr("Read-only file system");
    case EMLINK: return tr("Too many links");
    case EPIPE: return tr("Broken pipe");
    case ENAMETOOLONG: return tr("File name too long");
    case ENOSYS: return tr("Function not implemented");
    case ENOTEMPTY: return tr("Directory not empty");
    case ELOOP: return tr("Too many levels of symbolic links");
    case EOVERFLOW: return tr("Value too large for defined data type");
    case EINTR: return tr("Interrupted system call");
    // On Linux EOPNOTSUPP has this same value, as EWOULDBLOCK has that of EAGAIN, so a second case
    // for either would not compile.
    case ENOTSUP: return tr("Operation not supported");
    case ESTALE: return tr("Stale file handle");
    case EDQUOT: return tr("Disk quota exceeded");
    case ETIMEDOUT: return tr("Connection timed out");
    case ECANCELED: return tr("Operation canceled");
    case ENOTTY: return tr("Inappropriate ioctl for device");
    default: break;
  }
  // A translation of this format must keep %d before %s, as the arguments come in that order. The
  // text in brackets stays as strerror gives it.
  return formatText(tr("system error %d (%s)"), errorNumber, std::strerror(errorNumber));
}

}  // namespace platform
