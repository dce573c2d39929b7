# Writes the program icon's PNG renderings as C++ arrays, one per size, for
# resources/resources.cpp to include:
#
#   cmake -DOUTPUT=<file> -DSIZES="16;32;..." -DPNG_PATTERN=<folder>/ladder-@SIZE@.png -P cmake/embedicons.cmake
cmake_minimum_required(VERSION 3.20)
set(text "// Generated from resources/desktop/ladder.svg by cmake/embedicons.cmake: do not edit.\n")
set(table "")
foreach(size ${SIZES})
  string(REPLACE "@SIZE@" "${size}" png "${PNG_PATTERN}")
  file(READ "${png}" bytes HEX)
  string(LENGTH "${bytes}" digits)
  math(EXPR length "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
  string(APPEND text "constexpr char kApplicationIconPng${size}[${length}] = {\n${bytes}};\n")
  string(APPEND table "    {${size}, std::string_view(kApplicationIconPng${size}, ${length})},\n")
endforeach()
string(APPEND text "// The renderings by size, smallest first.\n"
       "const platform::IconImage kApplicationIconImages[] = {\n${table}};\n")
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
