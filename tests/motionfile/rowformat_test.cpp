// Rows made by StaticRowFormat against snprintf of the same format and values, with
// the line feeds as the file carries them: the writer's row formats, over
// values on and off the short path, in one block that grows as it goes.
#include "motionfile/rowformat.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::string reference(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  char text[4096];
  const int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::string file;
  for (int i = 0; i < length && i < static_cast<int>(sizeof text); ++i) {
    if (text[i] == '\n') file += '\r';
    file += text[i];
  }
  return file;
}

// Values on every path: small ones, the ends of the short range at each
// precision the rows use, ties, zeros of both signs, the special values and
// values with hundreds of digits.
std::vector<double> valuePool() {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> values = {0.0,   -0.0, 0.5,  -0.5, 2.5,    0.0625, -0.0005, 0.0015, 179.9995, -180.0,
                                1e8,   1e9,  1e15, 1e22, 1e300,  DBL_MAX, DBL_MIN, inf,    -inf,
                                std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};
  for (double edge : {1e5, 1e6, 1e7, 1e8, 1e9}) {
    values.push_back(std::nextafter(edge, 0.0));
    values.push_back(-std::nextafter(edge, 0.0));
    values.push_back(edge - 0.5);
  }
  std::mt19937_64 random(31);
  std::uniform_real_distribution<double> coordinate(-30000.0, 30000.0);
  std::uniform_real_distribution<double> exponent(-8.0, 12.0);
  for (int i = 0; i < 200; ++i) {
    values.push_back(coordinate(random));
    values.push_back((random() & 1 ? -1 : 1) * std::pow(10.0, exponent(random)));
  }
  return values;
}

// The writer's formats, read at compile time, with the format's own text
// given to snprintf.
constexpr FormatText kCameraRow = "\n  %5.0lf,%5.0lf,%5.0lf,%7.3lf,%7.3lf,%7.3lf,%5.0lf,%5.0lf,%5.0lf";
constexpr FormatText kMotionRow = "\n  %5.0lf,%5.0lf,%5.0lf, %8.3lf,%7.3lf,%7.3lf, %5.3lf,%5.3lf,%5.3lf";
constexpr FormatText kPositionEntry = "%5.0lf,%5.0lf,%5.0lf";
constexpr FormatText kRotationEntry = "%7.3lf,%7.3lf,%7.3lf";
constexpr FormatText kFrameLight = "fram\n{\n\tlight pal( rgb ( 1.00 1.00 1.00 ) %4.0lf %4.0lf %4.0lf)\n";
constexpr FormatText kOffShortPath = "%20.3lf|%5.12lf|%17.0lf";
constexpr FormatText kFrameCamera =
    "\t{\tmov ( %5.0lf %5.0lf %5.0lf ) rotz( %7.3lf ) roty( %7.3lf ) rotx( %7.3lf ) eye deg ( %d ) }\n";
constexpr FormatText kFrameObject =
    "\t{\tmov ( %8.1lf %8.1lf %8.1lf ) rotz( %7.3lf ) roty( %7.3lf ) rotx( %7.3lf ) scal ( %5.3lf %5.3lf %5.3lf "
    ") obj %8s }\n";
constexpr FormatText kFrameEnd = "}\n";
constexpr FormatText kLiteralsOnly = "%5.0lf and a literal longer than sixteen bytes\n";

TEST(RowFormatTest, RowsReadAtCompileTimeAreWhatPrintfMakesOfTheirFormats) {
  const char* kNames[] = {"", "A", "ROBO", "12345678", "A_LONGER_NAME", "\x83\x5C\x8B\x40"};
  const int kIntegers[] = {0, -1, 90, INT_MAX, INT_MIN};
  const std::vector<double> pool = valuePool();
  std::mt19937_64 random(17);
  auto any = [&] { return pool[random() % pool.size()]; };
  BlockText text;
  auto expectRow = [&](const std::string& want, const auto& make, const char* format) {
    const std::size_t before = text.view().size();
    make();
    ASSERT_EQ(std::string(text.view().substr(before)), want) << format;
  };
  // Each format's row and snprintf's text of it, for the values v.
  auto expectThree = [&]<FormatText F>(const double* v) {
    expectRow(reference(F.chars, v[0], v[1], v[2]), [&] { StaticRowFormat<F>().append(text, v[0], v[1], v[2]); },
              F.chars);
  };
  auto expectNine = [&]<FormatText F>(const double* v) {
    expectRow(reference(F.chars, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]),
              [&] { StaticRowFormat<F>().append(text, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]); },
              F.chars);
  };
  for (int i = 0; i < 3000; ++i) {
    double v[9];
    for (double& value : v) value = any();
    expectNine.operator()<kCameraRow>(v);
    expectNine.operator()<kMotionRow>(v);
    expectThree.operator()<kPositionEntry>(v);
    expectThree.operator()<kRotationEntry>(v);
    expectThree.operator()<kFrameLight>(v);
    expectThree.operator()<kOffShortPath>(v);
    const int eye = kIntegers[i % std::size(kIntegers)];
    expectRow(reference(kFrameCamera.chars, v[0], v[1], v[2], v[3], v[4], v[5], eye),
              [&] { StaticRowFormat<kFrameCamera>().append(text, v[0], v[1], v[2], v[3], v[4], v[5], eye); },
              kFrameCamera.chars);
    const char* name = kNames[i % std::size(kNames)];
    expectRow(reference(kFrameObject.chars, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], name),
              [&] {
                StaticRowFormat<kFrameObject>().append(text, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8],
                                                       name);
              },
              kFrameObject.chars);
    expectRow(reference(kLiteralsOnly.chars, v[0]), [&] { StaticRowFormat<kLiteralsOnly>().append(text, v[0]); },
              kLiteralsOnly.chars);
  }
  expectRow("}\r\n", [&] { StaticRowFormat<kFrameEnd>().append(text); }, "}\\n");
}

}  // namespace
