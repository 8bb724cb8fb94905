// Which modules the host keeps, refreshes on its timer, refreshes on a
// device change, shows in its tabs or drives through a view: views of the
// modules' descriptors.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

namespace korvane {

// Pages kept with their data when the user goes back to the launcher.
bool KeepsPageCached(int moduleId);
// Pages refreshed every five seconds while current (timer 9999).
bool IsAutoRefreshModule(int moduleId);
// Pages refreshed when the device-change listener fires while current.
bool RefreshesOnDeviceChange(int moduleId);
// Pages with a view of keys, values or both.
bool HasPageView(int moduleId);
// Pages shown inside the host's tab strip.
bool ShowsInHostTabs(int moduleId);
// Cached modules the frame refreshes on WM_FRAME_DEVICES_CHANGED, in order.
std::vector<int> DevicesChangedModules();

// (module id, page) pairs in creation order; linear lookup, removal keeps
// the order of the others. The cache does not own the pages.
template <class Page>
class PageCache {
 public:
  Page* Find(int moduleId) const {
    auto it = Position(moduleId);
    return it == m_entries.end() ? nullptr : it->second;
  }
  void Append(int moduleId, Page* page) { m_entries.emplace_back(moduleId, page); }
  bool Remove(int moduleId) {
    auto it = Position(moduleId);
    if (it == m_entries.end()) return false;
    m_entries.erase(it);
    return true;
  }
  std::size_t Size() const { return m_entries.size(); }
  const std::vector<std::pair<int, Page*>>& Entries() const { return m_entries; }

 private:
  typename std::vector<std::pair<int, Page*>>::const_iterator Position(int moduleId) const {
    return std::find_if(m_entries.begin(), m_entries.end(),
                        [&](const auto& e) { return e.first == moduleId; });
  }
  std::vector<std::pair<int, Page*>> m_entries;
};

}  // namespace korvane
