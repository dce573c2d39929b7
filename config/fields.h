// Cutting settings values into comma-separated fields and the forgiving
// number conversions their fields use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// At most `maxFields` fields cut at commas, each without leading and trailing
// spaces and tabs; text after the `maxFields`-th field is ignored. An empty
// text gives one empty field.
std::vector<std::string> SplitFields(std::string_view text, int maxFields);

// Decimal real: leading white space skipped, then fromCharsReal
// (config/numbers.h): conversion up to the first character that does not belong
// to the number; 0 when nothing converts.
double ParseReal(std::string_view text);
// Decimal integer with an optional sign, converted the same way
// (leadingInteger); values beyond 32 bits are held at the nearest limit.
std::int32_t ParseInteger(std::string_view text);
