// Outside JSON as korvane-report diff reads it: text split at the first NUL
// into an old and a new report. Whatever it holds, the parser and the
// shape check must not crash, and a report that passes the check must
// diff against itself to nothing and against an empty side to all added.
#include <cstddef>
#include <cstdint>
#include <string>

#include "report/json_diff.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool ReadReport(const std::string& text, korvane::Json& document) {
  std::string problem;
  return korvane::ParseReportJson(text, document) &&
         korvane::IsModuleReportDocument(document, &problem);
}

void CheckSelfDiff(const korvane::Json& report) {
  const korvane::Json same = korvane::DiffModuleReports({report}, {report});
  FUZZ_CHECK(same["modules"].size() == 1);
  const korvane::Json& module = same["modules"][0];
  FUZZ_CHECK(module["added"].empty() && module["removed"].empty() && module["changed"].empty());
  const korvane::Json fresh = korvane::DiffModuleReports({}, {report});
  FUZZ_CHECK(fresh["modules"][0]["added"].size() == report["rows"].size());
  korvane::DiffText(fresh);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = bytes.find('\0');
  const std::string first = bytes.substr(0, split);
  const std::string second = split == std::string::npos ? std::string() : bytes.substr(split + 1);
  korvane::Json before, after;
  const bool haveBefore = ReadReport(first, before);
  const bool haveAfter = ReadReport(second, after);
  if (haveBefore) CheckSelfDiff(before);
  if (haveBefore && haveAfter) korvane::DiffText(korvane::DiffModuleReports({before}, {after}));
  return 0;
}
