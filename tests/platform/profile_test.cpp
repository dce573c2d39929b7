// Reading and writing INI profiles: lookup rules, integers, and writes that
// keep every byte they do not change.
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/sjis.h"
#include "tests/support/scriptedui.h"

namespace {

class ProfileTest : public TemporaryFolderTest {
 protected:
  // Joins the folder's names in the order listDirectory gives them. Comparing the whole string
  // catches a leftover temporary file or a second spelling of a name, not just a missing file.
  std::string entries() {
    std::string names;
    for (const auto& e : platform::listDirectory(temp.path())) names += e.name + ";";
    return names;
  }
};

TEST_F(ProfileTest, ReadsValuesByTheLookupRules) {
  std::string jp = platform::sjis("日本");
  std::string name = platform::sjis("名前");
  std::string value = platform::sjis("値ソ");  // "ソ" ends with the byte of a backslash
  // Only a matching pair of quotes is removed, and the blanks inside it stay; Mixed and Lone have
  // no such pair and keep theirs. A carriage return is dropped at the end of a line but kept
  // inside one, as in Inner. "[Open" starts a section without its bracket.
  temp.write("t.ini",
       "key=outside\n"
       "; comment\n"
       "[Main]\r\n"
       "Plain=value\r\n"
       "  Spaced  =\t  padded value  \r\n"
       "Dq=\"  quoted  \"\n"
       "Sq='single'\n"
       "Mixed=\"half'\n"
       "Lone=\"\n"
       "Empty=\n"
       "Inner=a\rb\n"
       "Eq=a=b\n"
       "Dup=first\n"
       "dup=second\n"
       ";Commented=no\n"
       "  ;Indented=no\n"
       "NoEquals\n"
       "[ other ]\n"
       "Key=other\n"
       "[MAIN]\n"
       "Late=in a second Main\n"
       "[" + jp + "]\n" + name + "=" + value + "\n"
       "[Open\n"
       "Cut=short\r");
  std::string file = temp.path() + "t.ini";
  // "(default)" differs from every value in the file, so a key that is present but empty can be
  // told from one not found. "key" stands only above the first section and "Late" only in the
  // second Main, so neither is found in Main.
  struct Case {
    const char* section;
    std::string key;
    std::string expected;
  } cases[] = {
      {"Main", "Plain", "value"},
      {"main", "PLAIN", "value"},
      {" Main ", " Plain ", "value"},
      {"Main", "Spaced", "padded value"},
      {"Main", "Dq", "  quoted  "},
      {"Main", "Sq", "single"},
      {"Main", "Mixed", "\"half'"},
      {"Main", "Lone", "\""},
      {"Main", "Empty", ""},
      {"Main", "Inner", "a\rb"},
      {"Main", "Eq", "a=b"},
      {"Main", "Dup", "first"},
      {"Main", "Commented", "(default)"},
      {"Main", ";Commented", "(default)"},
      {"Main", "Indented", "(default)"},
      {"Main", "NoEquals", "(default)"},
      {"Main", "key", "(default)"},
      {"Main", "Late", "(default)"},
      {"Other", "Key", "other"},
      {"Missing", "Key", "(default)"},
      {jp.c_str(), name, value},
      {"Open", "Cut", "short"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::getProfileString(file, c.section, c.key, "(default)"), c.expected)
        << c.section << " / " << c.key;
  }
  EXPECT_EQ(platform::getProfileString(temp.path() + "none.ini", "Main", "Plain", "dflt"), "dflt");
  // The file's name is matched without regard to case as well, not only the section and key.
  EXPECT_EQ(platform::getProfileString(temp.path() + "T.INI", "MAIN", "plain", ""), "value");
}

TEST_F(ProfileTest, CutsStringsToTheCapacityWithoutSplittingCharacters) {
  std::string hyo = platform::sjis("表");  // 0x95 0x5C
  temp.write("t.ini", "[S]\nLong=" + std::string(300, 'a') + "\nJp=a" + hyo + hyo + "\n");
  std::string file = temp.path() + "t.ini";
  // The capacity counts bytes of text with no room set aside for a terminator; by default it is
  // 259.
  EXPECT_EQ(platform::getProfileString(file, "S", "Long", ""), std::string(259, 'a'));
  // The value is 5 bytes: "a" and two characters of 2. With 4, the second character would be cut
  // after its first byte, so it is dropped whole and 3 bytes remain; with 5 everything fits.
  EXPECT_EQ(platform::getProfileString(file, "S", "Jp", "", 4), "a" + hyo);
  EXPECT_EQ(platform::getProfileString(file, "S", "Jp", "", 5), "a" + hyo + hyo);
  // The default text is cut by the same rule: "xy" and half a character would fill 3 bytes, so
  // only "xy" is returned.
  EXPECT_EQ(platform::getProfileString(file, "S", "None", "xy" + hyo, 3), "xy");
}

TEST_F(ProfileTest, ReadsIntegers) {
  temp.write("t.ini",
       "[N]\n"
       "Dec=42\nNeg=  -17\nPlus=+5\nHex=0x1F\nHexUpper=0X1f\nNegHex=-0x10\nTrail=12abc\n"
       "Letters=abc\nEmpty=\nBareX=0x\nBadHex=0xg\nQuoted=\"7\"\nWrap=4294967297\nSpaceSign=- 3\n");
  std::string file = temp.path() + "t.ini";
  // The default of -5 comes back only for a missing key; a value that is present but holds no
  // number gives 0. Digits are read up to the first other character, so 12abc is 12, and quotes
  // come off first. 4294967297 is 2^32 + 1 and wraps to 1.
  struct Case {
    const char* key;
    int expected;
  } cases[] = {
      {"Dec", 42},    {"Neg", -17},     {"Plus", 5},     {"Hex", 31},   {"HexUpper", 31},
      {"NegHex", -16}, {"Trail", 12},   {"Letters", 0},  {"Empty", 0},  {"BareX", 0},
      {"BadHex", 0},  {"Quoted", 7},    {"Wrap", 1},     {"SpaceSign", 0}, {"Missing", -5},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::getProfileInt(file, "N", c.key, -5), c.expected) << c.key;
  EXPECT_EQ(platform::getProfileInt(temp.path() + "none.ini", "N", "Dec", 9), 9);
}

TEST_F(ProfileTest, ListsTheKeysOfTheFirstMatchingSection) {
  temp.write("t.ini", "[A]\nOne=1\n;x=2\n Two =2\nbare\n[B]\nThree=3\n[a]\nFour=4\n");
  // The commented line and "bare", which has no equals sign, are not keys. Four is absent because
  // a later section of the same name is not merged into the first.
  EXPECT_EQ(platform::getProfileKeys(temp.path() + "t.ini", "a"), (std::vector<std::string>{"One", "Two"}));
  EXPECT_TRUE(platform::getProfileKeys(temp.path() + "t.ini", "C").empty());
}

TEST_F(ProfileTest, ReplacesAValueInPlaceKeepingEveryOtherByte) {
  std::string before =
      "; settings\n"
      "[KIRO-L2]\r\n"
      "ExecDir = C:\\L2\\   \n"
      "  l1dir\t= 'old value' \r\n"
      "L1Dir=second\r\n"
      "\n"
      "[Other]\n"
      "L1Dir=other";
  temp.write("t.ini", before);
  // Everything up to the equals sign stays, including the key's own spelling and the tab.
  // Everything after it goes, with the blank, the quotes and the trailing space, but the line
  // keeps its own ending. The second L1Dir in the section is left alone.
  ASSERT_TRUE(platform::writeProfileString(temp.path() + "t.ini", "kiro-l2", "L1Dir", "D:\\L1\\"));
  EXPECT_EQ(temp.read("t.ini"),
            "; settings\n"
            "[KIRO-L2]\r\n"
            "ExecDir = C:\\L2\\   \n"
            "  l1dir\t=D:\\L1\\\r\n"
            "L1Dir=second\r\n"
            "\n"
            "[Other]\n"
            "L1Dir=other");
  ASSERT_TRUE(platform::writeProfileString(temp.path() + "t.ini", "Other", "L1Dir", ""));
  // An empty value still leaves the key in place, so the read gives "" and not the default "x".
  EXPECT_EQ(platform::getProfileString(temp.path() + "t.ini", "Other", "L1Dir", "x"), "");
  EXPECT_EQ(entries(), "t.ini;");
}

TEST_F(ProfileTest, AddsAKeyAfterTheLastLineOfItsSection) {
  temp.write("t.ini",
       "[A]\n"
       "One=1\n"
       "; note\n"
       "\n"
       "[B]\n"
       "x=1\n");
  // Blank lines at the end of a section do not count as its last line: the key goes after the
  // note, and the empty line still separates the sections. The added line ends in CR LF even among
  // lines that end in LF.
  ASSERT_TRUE(platform::writeProfileString(temp.path() + "t.ini", "a", "Two", "2"));
  EXPECT_EQ(temp.read("t.ini"),
            "[A]\n"
            "One=1\n"
            "; note\n"
            "Two=2\r\n"
            "\n"
            "[B]\n"
            "x=1\n");
  // A section that is the last thing of a file without a final line feed.
  temp.write("u.ini", "[A]\r\nOne=1");
  // The unfinished last line is given its ending first; otherwise the new key would be joined to
  // the value of One.
  ASSERT_TRUE(platform::writeProfileString(temp.path() + "u.ini", "A", "Two", "2"));
  EXPECT_EQ(temp.read("u.ini"), "[A]\r\nOne=1\r\nTwo=2\r\n");
  // An empty section directly before the next one.
  temp.write("v.ini", "[A]\n[B]\n");
  ASSERT_TRUE(platform::writeProfileString(temp.path() + "v.ini", "A", "k", "v"));
  EXPECT_EQ(temp.read("v.ini"), "[A]\nk=v\r\n[B]\n");
}

TEST_F(ProfileTest, AddsAMissingSectionAtTheEndOrCreatesTheFile) {
  temp.write("t.ini", "[A]\nOne=1");
  ASSERT_TRUE(platform::writeProfileString(temp.path() + "t.ini", "KIRO-L2", "L1Dir", "C:\\L1\\"));
  EXPECT_EQ(temp.read("t.ini"), "[A]\nOne=1\r\n[KIRO-L2]\r\nL1Dir=C:\\L1\\\r\n");

  // The file ends in a lone carriage return. Only a line feed is added, which completes the pair,
  // so One still reads as "1" afterwards.
  temp.write("cr.ini", "[A]\r\nOne=1\r");
  ASSERT_TRUE(platform::writeProfileString(temp.path() + "cr.ini", "B", "k", "v"));
  EXPECT_EQ(temp.read("cr.ini"), "[A]\r\nOne=1\r\n[B]\r\nk=v\r\n");
  EXPECT_EQ(platform::getProfileString(temp.path() + "cr.ini", "A", "One", ""), "1");

  ASSERT_TRUE(platform::writeProfileString(temp.path() + "new.ini", "S", "k", "v"));
  EXPECT_EQ(temp.read("new.ini"), "[S]\r\nk=v\r\n");

  // A file that exists in another case is updated, not duplicated.
  temp.write("rezir2.ini", "[S]\nk=old\n");
  ASSERT_TRUE(platform::writeProfileString(temp.path() + "REZIR2.INI", "S", "k", "new"));
  EXPECT_EQ(temp.read("rezir2.ini"), "[S]\nk=new\n");
  // Four names for four files: REZIR2.INI went into the existing rezir2.ini.
  EXPECT_EQ(entries(), "cr.ini;new.ini;rezir2.ini;t.ini;");
}

TEST_F(ProfileTest, RefusedAndFailedWritesLeaveTheFileAsItWas) {
  std::string before = "[S]\nk=old\n";
  temp.write("t.ini", before);
  std::string file = temp.path() + "t.ini";
  // Each refused text would read back as something else: a line feed would start a new line, "a=b"
  // would become key "a", "S]" would close the header early, and ";k" would be a comment.
  EXPECT_FALSE(platform::writeProfileString(file, "S", "k", "two\nlines"));
  EXPECT_FALSE(platform::writeProfileString(file, "S", "a=b", "v"));
  EXPECT_FALSE(platform::writeProfileString(file, "S]", "k", "v"));
  EXPECT_FALSE(platform::writeProfileString(file, "S", ";k", "v"));
  // Names ending in the first byte of a two-byte character would swallow the
  // "]" or "=" written after them.
  EXPECT_FALSE(platform::writeProfileString(file, "S\x97", "k", "v"));
  // Blanks around a name are ignored, so the space does not help: 0x97 is still the name's last
  // byte.
  EXPECT_FALSE(platform::writeProfileString(file, "S", "k\x97 ", "v"));
  // The refusals above come from the arguments alone; here the arguments are good and the writing
  // itself is made to fail. The injected failure is switched off again before the file is checked.
  platform::failWriteAt(1);
  EXPECT_FALSE(platform::writeProfileString(file, "S", "k", "new"));
  platform::failWriteAt(0);
  EXPECT_EQ(temp.read("t.ini"), before);
  // A failed write must not leave a partly written file beside the old one either.
  EXPECT_EQ(entries(), "t.ini;");
  // A folder in the file's place is neither read nor replaced.
  ::mkdir((temp.hostPath() + "/d.ini").c_str(), 0777);
  EXPECT_FALSE(platform::writeProfileString(temp.path() + "d.ini", "S", "k", "v"));
  // A missing folder is an error; only the file itself is created on demand.
  EXPECT_FALSE(platform::writeProfileString(temp.path() + "missing\\t.ini", "S", "k", "v"));
}

TEST_F(ProfileTest, ClearingASectionRemovesItsHeaderAndLines) {
  temp.write("t.ini",
       "top=1\n"
       "[Keep]\r\n"
       "a=1\r\n"
       "[Gone]\n"
       "b=2\n"
       "; inside\n"
       "\n"
       "[Keep2]\n"
       "c=3\n"
       "[GONE]\n"
       "d=4");
  // Clearing takes every section of that name, here [Gone] and [GONE], although lookups use only
  // the first. Comments and blank lines inside go too, and the last section goes even though its
  // final line has no line feed.
  ASSERT_TRUE(platform::clearProfileSection(temp.path() + "t.ini", "gone"));
  EXPECT_EQ(temp.read("t.ini"),
            "top=1\n"
            "[Keep]\r\n"
            "a=1\r\n"
            "[Keep2]\n"
            "c=3\n");
  // Nothing to clear counts as success, and the list of entries below shows that no file is
  // created for it.
  EXPECT_TRUE(platform::clearProfileSection(temp.path() + "t.ini", "Absent"));
  EXPECT_TRUE(platform::clearProfileSection(temp.path() + "none.ini", "Gone"));
  EXPECT_EQ(entries(), "t.ini;");
}

// Sets a file's modification time to `seconds` since the epoch and `nanoseconds`.
void setModified(const std::string& host, time_t seconds, long nanoseconds) {
  // The first entry is the access time and the second the modification time; both get the same
  // value.
  const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  // ASSERT needs a function returning void, and a failure leaves only this helper: the calling
  // test goes on.
  ASSERT_EQ(::utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
}

TEST_F(ProfileTest, AParseIsReusedExactlyWhileTheFileKeepsItsState) {
  // A rewrite in place that keeps size and time cannot be seen, so it shows
  // whether the file was read again; every other change must be seen.
  const time_t old = ::time(nullptr) - 100;
  const std::string host = temp.hostPath() + "/rezir2.ini";
  struct Case {
    const char* name;
    std::string bytes;  // written in place over "[S]\nK=aaaa\n"
    long nanoseconds;   // of the modification time afterwards (at first 5)
    bool replace;       // by a new file renamed over it
    std::string seen;
  };
  // Each later row changes one part of the state: the nanoseconds, the size (12 bytes instead of
  // 11), or the file itself, as a rename brings in another inode with the same size and time. The
  // first row changes only the bytes, so the old value proves that the parse was reused.
  const Case cases[] = {
      {"same state", "[S]\nK=bbbb\n", 5, false, "aaaa"},
      {"a nanosecond later", "[S]\nK=bbbb\n", 6, false, "bbbb"},
      {"another size", "[S]\nK=bbbbb\n", 5, false, "bbbbb"},
      {"another file", "[S]\nK=bbbb\n", 5, true, "bbbb"},
  };
  // Each round starts from a time of its own, so that no parse of an earlier
  // round matches.
  time_t round = old;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rounds use times 110 to 140 seconds in the past, old enough for a parse to be reused,
    // which the file modified just now at the end of the test is not.
    round -= 10;
    temp.write("rezir2.ini", "[S]\nK=aaaa\n");
    setModified(host, round, 5);
    // This read creates the parse that the read after the change may or may not reuse.
    ASSERT_EQ(platform::getProfileString(temp.path() + "rezir2.ini", "S", "K", ""), "aaaa");
    if (c.replace) {
      temp.write("new.ini", c.bytes);
      ASSERT_EQ(::rename((temp.hostPath() + "/new.ini").c_str(), host.c_str()), 0);
    } else {
      temp.write("rezir2.ini", c.bytes);
    }
    // The time has to be set after the write or rename, since writing moves it to the present and
    // every row would then look changed.
    setModified(host, round, c.nanoseconds);
    EXPECT_EQ(platform::getProfileString(temp.path() + "rezir2.ini", "S", "K", ""), c.seen);
    EXPECT_EQ(platform::getProfileKeys(temp.path() + "rezir2.ini", "S"), std::vector<std::string>{"K"});
  }

  // A write of this program is seen at once, and so is the file's other content.
  temp.write("rezir2.ini", "[S]\nK=aaaa\n");
  setModified(host, round - 10, 5);
  ASSERT_EQ(platform::getProfileString(temp.path() + "rezir2.ini", "S", "K", ""), "aaaa");
  ASSERT_TRUE(platform::writeProfileString(temp.path() + "rezir2.ini", "S", "L", "x"));
  EXPECT_EQ(platform::getProfileString(temp.path() + "rezir2.ini", "S", "L", ""), "x");
  // K still holds "aaaa", which is no number and gives 0; the default 7 would mean that the key
  // was lost when L was added.
  EXPECT_EQ(platform::getProfileInt(temp.path() + "rezir2.ini", "S", "K", 7), 0);

  // A file modified just now is read again, even when a rewrite keeps its state.
  temp.write("fresh.ini", "[S]\nK=aaaa\n");
  const std::string freshHost = temp.hostPath() + "/fresh.ini";
  struct stat st;
  // The time is taken before the rewrite so that it can be put back to the nanosecond.
  ASSERT_EQ(::stat(freshHost.c_str(), &st), 0);
  ASSERT_EQ(platform::getProfileString(temp.path() + "fresh.ini", "S", "K", ""), "aaaa");
  temp.write("fresh.ini", "[S]\nK=bbbb\n");
  // Size, time and file now match the first read exactly, as in "same state" above; only the age
  // differs. Two writes close together can get the same timestamp, so an equal state proves
  // nothing for a file this new.
  setModified(freshHost, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  EXPECT_EQ(platform::getProfileString(temp.path() + "fresh.ini", "S", "K", ""), "bbbb");
}

TEST_F(ProfileTest, ASnapshotAnswersForTheStateItRead) {
  const std::string file = temp.path() + "t.ini";
  temp.write("t.ini", "[S]\r\nK= 'quoted' \r\nN=0x1f\r\n[T]\r\nL=x\r\n");
  // The file is read here, once; the queries below do not go back to it.
  const platform::ProfileSnapshot snapshot(file);
  // The file changes after the snapshot: its answers stay those of the state read.
  ASSERT_TRUE(platform::writeProfileString(file, "S", "K", "changed"));
  ASSERT_TRUE(platform::clearProfileSection(file, "T"));
  EXPECT_EQ(snapshot.getString("s", "k", "-"), "quoted");
  // Quotes and outer blanks are removed before the cut, so the 3 bytes are "quo" and not a quote
  // with two letters.
  EXPECT_EQ(snapshot.getString("S", "K", "-", 3), "quo");
  EXPECT_EQ(snapshot.getString("S", "Gone", "default"), "default");
  EXPECT_EQ(snapshot.getInt("S", "N", 7), 31);
  EXPECT_EQ(snapshot.getInt("S", "Gone", 7), 7);
  EXPECT_EQ(snapshot.getKeys("S"), (std::vector<std::string>{"K", "N"}));
  EXPECT_EQ(snapshot.getString("T", "L", "-"), "x");
  // The free functions read the current file, so both changes did reach the disk and the snapshot
  // is what kept the old answers.
  EXPECT_EQ(platform::getProfileString(file, "S", "K", "-"), "changed");
  EXPECT_TRUE(platform::getProfileKeys(file, "T").empty());

  // A file that does not exist gives an empty snapshot rather than an error: each query falls back
  // to its default or an empty list.
  const platform::ProfileSnapshot missing(temp.path() + "none.ini");
  EXPECT_EQ(missing.getString("S", "K", "default"), "default");
  EXPECT_EQ(missing.getInt("S", "K", 7), 7);
  EXPECT_TRUE(missing.getKeys("S").empty());
}

// A byte-order mark before the first section: the toolset's files are read
// as they always were (the mark is part of the first line, whose section is
// not found), a file of the program's own passes over it, and neither reading
// changes what the other sees.
TEST_F(ProfileTest, AByteOrderMarkIsPassedOverOnlyWhenAsked) {
  using Mark = platform::ProfileSnapshot::ByteOrderMark;
  const std::string file = temp.path() + "bom.ini";
  temp.write("bom.ini", "\xEF\xBB\xBF[S]\r\nK=v\r\n[T]\r\nL=w\r\n");
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(platform::ProfileSnapshot(file, Mark::kSkipped).getString("S", "K", "-"), "v");
    EXPECT_EQ(platform::ProfileSnapshot(file, Mark::kSkipped).getString("T", "L", "-"), "w");
    EXPECT_EQ(platform::ProfileSnapshot(file).getString("S", "K", "-"), "-");
    EXPECT_EQ(platform::getProfileString(file, "S", "K", "-"), "-");
    EXPECT_EQ(platform::getProfileString(file, "T", "L", "-"), "w");
  }
  // Without a mark, skipping changes nothing.
  temp.write("plain.ini", "[S]\nK=v\n");
  EXPECT_EQ(platform::ProfileSnapshot(temp.path() + "plain.ini", Mark::kSkipped).getString("S", "K", "-"), "v");
}

}  // namespace
