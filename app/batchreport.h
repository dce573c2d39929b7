// The command line's report of a batch: the outcome of every file as JSON.
#pragma once

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>

#include "app/batchconversion.h"

nlohmann::json ReportOf(const BatchSummary& summary, bool dryRun);

// Writes the report beside its final name and renames it there once
// complete; false, with a message on err, when it cannot be written.
bool WriteReport(const std::string& fileName, const nlohmann::json& report, std::ostream& err);
