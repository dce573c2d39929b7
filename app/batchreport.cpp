// The command line's report of a batch.
#include "app/batchreport.h"

#include <cstdio>
#include <fstream>
#include <ostream>

#include "app/batchterminal.h"
#include "app/commandline.h"
#include "platform/hostpath.h"

nlohmann::json ReportOf(const BatchSummary& summary, bool dryRun) {
  nlohmann::json files = nlohmann::json::array();
  for (const FileOutcome& file : summary.files) {
    nlohmann::json targets = nlohmann::json::array();
    for (const std::string& target : file.targets) targets.push_back(platform::shownHostPath(target));
    std::string reason;
    for (const std::string& line : file.reasons) reason += (reason.empty() ? "" : "\n") + TerminalText(line);
    nlohmann::json notes = nlohmann::json::array();
    for (const std::string& note : file.notes) notes.push_back(TerminalText(note));
    nlohmann::json entry = {{"source", platform::shownHostPath(file.source)},
                            {"kind", file.design ? "design" : "motion"},
                            {"targets", targets},
                            {"outcome", ResultName(file.result)},
                            {"reason", reason},
                            {"notes", notes},
                            {"bytes_written", file.bytesWritten},
                            {"seconds", file.seconds}};
    if (file.verified) {
      entry["verify"] = {{"passed", file.verified->passed}, {"reason", TerminalText(file.verified->reason)}};
    }
    files.push_back(entry);
  }
  return {{"dry_run", dryRun},
          {"converted", summary.converted},
          {"skipped", summary.skipped},
          {"failed", summary.failed},
          {"files", files}};
}

bool WriteReport(const std::string& fileName, const nlohmann::json& report, std::ostream& err) {
  const std::string temporary = fileName + ".part";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    // Bytes of a name that are no Shift-JIS reach the report as U+FFFD.
    file << report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    file.close();
    if (!file) {
      std::remove(temporary.c_str());
      err << "ladder: the report " << fileName << " cannot be written\n";
      return false;
    }
  }
  if (std::rename(temporary.c_str(), fileName.c_str()) != 0) {
    std::remove(temporary.c_str());
    err << "ladder: the report " << fileName << " cannot be written\n";
    return false;
  }
  return true;
}

