// Reading text back against its format: what the writer's shared body formats
// print (through StaticRowFormat and TextWriter::print) is read back whole,
// and numbers in any other form are told apart.
#include "motionfile/printedformat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "motionfile/bodyformats.h"
#include "motionfile/frameblocks.h"
#include "motionfile/rowformat.h"

namespace {

using printedformat::Field;
using printedformat::matchPrefix;

// Finite values on the paths the formatter takes: zeros of both signs, ties,
// the ends of the short range, large values with many digits.
const double kValues[] = {0.0, -0.0, 0.5, -0.5, 2.5, 0.0625, -0.0005, 179.9995, -180.0, 99999.4, 1e8, 1e15, 1e22, 1e300};

template <typename Format>
std::string rowOf(const Format& format, double value) {
  BlockText text;
  format.append(text, value, -value, value / 3, value * 7, -value / 9, value, value, -value, value / 11);
  return std::string(text.view());
}

TEST(PrintedFormatTest, RowsTheWriterMakesFromTheSharedFormatsReadBackWhole) {
  constexpr StaticRowFormat<bodyformat::kCameraRow> camera;
  constexpr StaticRowFormat<bodyformat::kMotionRow> motion;
  constexpr StaticRowFormat<bodyformat::kPositionEntry> position;
  constexpr StaticRowFormat<bodyformat::kRotationEntry> rotation;
  std::vector<Field> fields;
  for (double value : kValues) {
    SCOPED_TRACE(value);
    for (const auto& [format, row] : {std::pair{bodyformat::kCameraRow, rowOf(camera, value)},
                                      std::pair{bodyformat::kMotionRow, rowOf(motion, value)}}) {
      EXPECT_EQ(matchPrefix(format, row, fields), row.size()) << row;
      EXPECT_EQ(fields.size(), 9u);
    }
    BlockText entries;
    position.append(entries, value, -value, value / 3);
    entries.append(bodyformat::kRowSeparator);
    rotation.append(entries, -value, value * 7, value / 9);
    const std::string both(entries.view());
    const std::optional<std::size_t> first = matchPrefix(bodyformat::kPositionEntry, both, fields);
    ASSERT_TRUE(first) << both;
    EXPECT_EQ(matchPrefix(bodyformat::kRotationEntry, std::string_view(both).substr(*first + 1), fields),
              both.size() - *first - 1);
  }
}

TEST(PrintedFormatTest, IntegersAndNamesAreReadWithTheirValues) {
  std::vector<Field> fields;
  const std::string guard = "#if ( -5 <= fno && fno < 4294967296)\r\n";
  ASSERT_EQ(matchPrefix(bodyformat::kObjectGuard, guard, fields), guard.size());
  EXPECT_EQ(fields[0].integer, -5);
  EXPECT_EQ(fields[1].integer, 4294967296LL);

  const std::string call = "\r\n\t\t#do \\    robo(p1[],q)\\ }\r\n#endif\r\nmore";
  ASSERT_EQ(matchPrefix(bodyformat::kUnitsMoving, call, fields), call.size() - 4);
  EXPECT_EQ(fields[0].text, "robo");
  EXPECT_EQ(fields[1].integer, 1);

  // A name as long as the width or longer is not padded; a shorter one is,
  // to the width exactly.
  EXPECT_TRUE(matchPrefix(bodyformat::kObjectCall, "\r\n\t\t obj longername }\r\n#endif\r\n", fields));
  EXPECT_FALSE(matchPrefix(bodyformat::kObjectCall, "\r\n\t\t obj car }\r\n#endif\r\n", fields));
  EXPECT_FALSE(matchPrefix(bodyformat::kObjectCall, "\r\n\t\t obj       car }\r\n#endif\r\n", fields));

  // An include's name runs to the last quote on its line, never past it.
  const std::string include = "#include \"vehicles\\CAR.L2P\"\r\n#include \"ROBO.L2P\"\r\n";
  ASSERT_EQ(matchPrefix(bodyformat::kInclude, include, fields), include.find('#', 1));
  EXPECT_EQ(fields[0].text, "vehicles\\CAR.L2P");
}

TEST(PrintedFormatTest, NumbersInAnyOtherFormAreNotTheFormats) {
  struct Case {
    const char* text;
    int width;
    int precision;
    bool printed;
  };
  const Case cases[] = {
      {"    0", 5, 0, true},     {"   -0", 5, 0, true},    {"123456", 5, 0, true},  {"  1.500", 7, 3, true},
      {"-1234.500", 7, 3, true}, {"  nan", 5, 0, false},  {"  inf", 5, 0, false},  {" -inf", 5, 0, false},
      {"0x1p3", 5, 0, false},    {"  1e3", 5, 0, false},  {"1.0e+03", 7, 3, false}, {"   07", 5, 0, false},
      {"   +7", 5, 0, false},    {"   7", 5, 0, false},   {"     7", 5, 0, false}, {"  1.50", 7, 3, false},
      {" 1.5000", 7, 3, false},  {"  1.", 5, 0, false},   {"   1.", 4, 0, false},   {"", 0, 0, false},
      {"    .5", 6, 1, false},   {"   1,5", 6, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(printedformat::isPrintedFixed(c.text, c.width, c.precision), c.printed);
    // What snprintf prints is always the format's.
    char printed[64];
    std::snprintf(printed, sizeof printed, "%*.*f", c.width, c.precision, std::atof(c.text));
    if (c.printed) {
      EXPECT_EQ(std::string(printed), c.text);
    }
  }
  long long value = 0;
  EXPECT_TRUE(printedformat::isPrintedInteger("  -12", 5, value));
  EXPECT_EQ(value, -12);
  EXPECT_TRUE(printedformat::isPrintedInteger("-9223372036854775808", 0, value));
  EXPECT_EQ(value, INT64_MIN);
  for (const char* text : {"9223372036854775808", "0x10", "1e3", " 12", "012", "+1", "1.0"}) {
    EXPECT_FALSE(printedformat::isPrintedInteger(text, 0, value)) << text;
  }
}

}  // namespace
