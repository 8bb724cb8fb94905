/*
 * Translates ids both ways through two maps that one mutex guards, adding an entry the first time
 * WxId meets a suite id that needs one.
 */
#include "ui/id_map.h"

#include <wx/defs.h>

#include <map>
#include <mutex>

namespace korvane::ui {
namespace {

struct Table {
  std::mutex mutex;
  std::map<int, int> toWx, toSuite;
};

Table& Ids() {
  static Table table;
  return table;
}

bool NeedsMapping(int id) { return id >= wxID_LOWEST; }

}  // namespace

int WxId(int suiteId) {
  if (!NeedsMapping(suiteId)) return suiteId;
  auto& t = Ids();
  std::lock_guard lock(t.mutex);
  auto it = t.toWx.find(suiteId);
  if (it != t.toWx.end()) return it->second;
  // Handed out in first-use order just above wx's own range.
  const int wxId = wxID_HIGHEST + 1 + static_cast<int>(t.toWx.size());
  // Both maps grow together under the lock, so the size always yields an unused id: with
  // wxID_HIGHEST at 5999, the first is 6000, the second 6001.
  t.toWx.emplace(suiteId, wxId);
  t.toSuite.emplace(wxId, suiteId);
  return wxId;
}

int SuiteId(int wxId) {
  auto& t = Ids();
  std::lock_guard lock(t.mutex);
  auto it = t.toSuite.find(wxId);
  return it == t.toSuite.end() ? wxId : it->second;
}

}  // namespace korvane::ui
