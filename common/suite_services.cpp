/*
 * Keeps two process-wide pointers behind plain getters and setters; nothing here owns, frees or
 * locks what they point at.
 */
#include "common/suite_services.h"

namespace korvane {
namespace {

ce::Registry* g_registry = nullptr;
ce::Shell* g_shell = nullptr;

}  // namespace

ce::Registry* SuiteRegistry() { return g_registry; }
void SetSuiteRegistry(ce::Registry* registry) { g_registry = registry; }
ce::Shell* SuiteShell() { return g_shell; }
void SetSuiteShell(ce::Shell* shell) { g_shell = shell; }

}  // namespace korvane
