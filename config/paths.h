// Normalising the directory and file values of the settings files into
// absolute program paths.
#pragma once

#include <string>
#include <string_view>

// A value of at least two characters that begins with a backslash or has a
// colon as its second character.
bool IsAbsolutePath(std::string_view value);
// True when the last character (not a trail byte) is a backslash.
bool EndsWithBackslash(std::string_view path);
// The folder of a program path, up to and with its last backslash; empty
// when it has none.
std::string FolderOf(std::string_view path);
// The folder with a backslash at its end (an empty one becomes "\\").
std::string WithBackslash(std::string folder);

// `base` followed by `value` unless the value is absolute; with `directory`,
// a backslash is appended unless the result is empty or already ends with one.
// The result is at most 259 characters; a directory keeps its backslash.
std::string JoinPath(std::string_view base, std::string_view value, bool directory);

// "+name" becomes programDir (the program's folder, ProgramDir of the
// settings) followed by name; any other name stays.
std::string ResolveProfilePath(std::string_view name, std::string_view programDir);
// The value against programDir, ending with a backslash.
std::string MakeDirPath(std::string_view value, std::string_view programDir);
// The value against programDir.
std::string MakeFilePath(std::string_view value, std::string_view programDir);
// The value against `base`.
std::string MakePathIn(std::string_view value, std::string_view base);
