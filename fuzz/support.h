// Shared pieces of the fuzz targets: a temporary folder per process (inputs
// reach the readers as files, as they do in the program), a small L1 and L2
// installation inside it with its settings, and the resets between inputs of
// the caches a target keeps. The files go through the target's file calls
// (platform/hostcalls.h): on the disk, or in memory in the targets linked with
// fuzz/memoryfs.cpp, where LADDER_FUZZ_KEEP has nothing to keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "mecha/modelstore.h"
#include "text/path.h"

namespace fuzz {

// The process's temporary folder, created on first use and removed at exit;
// in program form, ending with a backslash.
const std::string& folder();
// The host path of the folder (no trailing slash).
const std::string& hostFolder();

// Writes bytes to a file below the folder (creating its folders) and returns
// its program path.
std::string writeFile(std::string_view relativeName, const std::uint8_t* data, std::size_t size);
std::string writeFile(std::string_view relativeName, std::string_view bytes);
// Gives a file below the folder a modification time long past, another one at
// every call: the profiles keep a parse only of a file that has not changed
// for a while, and tell one state of a file from the next by its time.
void settleFile(std::string_view relativeName);
// Removes a file below the folder; a missing file is no error.
void removeFile(std::string_view relativeName);
// Reads a file below the folder; empty when missing.
std::string readFile(std::string_view relativeName);

// Creates, once per process, an installation below the folder:
//   L1\mecha\  ROBO.FSC, ARM.FSC, vehicles\CAR.FSC and their shape files
//   L2\mecha\, L2\connection\ (JOINT.L2C), L2\parts\ (BODY.SUF, ARM.SUF),
//   L2\motion\, L2\bin\, L2\temp\
// Returns the L1 mecha folder (program form, with backslash).
const std::string& installation();
// The toolset settings pointing at the installation (with three colours, two
// textures and two materials), and what the readers and the writer take from
// them.
const ToolsetSettings& settings();
const ConversionSettings& conversionSettings();
// An empty search list carrying conversionSettings() and, once
// installUserInterface() was called, the fuzzed user's answers.
Path searchPath();

// Reads the sample mechas of the installation (and through them their shapes
// and units) into store, once per process, along the search list of a design
// in the L1 mecha folder. They never change, so a target keeps them in its
// store from one input to the next.
void warmCaches(ModelStore& store);
// Forgets every shape and mecha file of store read since warmCaches() (every
// one when it was not called).
void resetCaches(ModelStore& store);
// Aborts when anything changed a cached sample mecha or one of its shapes
// (the readers share them between designs and frame files, never change them).
void checkWarmCaches();

// Installs a user interface that answers the missing-file question with Yes
// and lets the L2 chooser pick a file of the installation or cancel, in turn
// (given to the search lists of searchPath()). Its answer sequence starts
// afresh with every resetUserInterface().
void installUserInterface();
void resetUserInterface();

// Aborts the run with a message (a finding of an oracle).
[[noreturn]] void fail(const char* what);

inline void check(bool condition, const char* what) {
  if (!condition) fail(what);
}

}  // namespace fuzz
