# Writes the compiled catalogs (msgfmt's .mo files) as C++ arrays for
# platform/translation.cpp to include:
#
#   cmake -DOUTPUT=<file> -DJAPANESE=<ja.mo> -DENGLISH=<en.mo> -P cmake/embedcatalogs.cmake
cmake_minimum_required(VERSION 3.20)
set(text "// Generated from po/*.po by cmake/embedcatalogs.cmake: do not edit.\n")
foreach(pair "Japanese;${JAPANESE}" "English;${ENGLISH}")
  list(GET pair 0 name)
  list(GET pair 1 mo)
  file(READ "${mo}" bytes HEX)
  string(LENGTH "${bytes}" digits)
  math(EXPR length "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
  string(APPEND text "constexpr char k${name}Catalog[${length}] = {\n${bytes}};\n")
endforeach()
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
