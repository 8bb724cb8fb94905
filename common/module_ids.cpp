#include "common/module_ids.h"

namespace korvane {
namespace {

// Both values belong to the user-interface thread.
std::wstring g_defaultReportFileName;
int g_currentModule = kNoModule;

}  // namespace

const std::wstring& DefaultReportFileName() { return g_defaultReportFileName; }
void SetDefaultReportFileName(std::wstring name) { g_defaultReportFileName = std::move(name); }

int CurrentModuleId() { return g_currentModule; }
void SetCurrentModuleId(int id) { g_currentModule = id; }

}  // namespace korvane
