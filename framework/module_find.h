// Find across the modules: each module lists the items of its collected
// records whose names hold the text looked for, every hit with a key that
// names its item again once the module's page has collected its own
// records (a path, a class id, a driver key, a process id and name ...).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/module_ids.h"
#include "framework/row_model.h"

namespace ce {
class DeviceImage;
}

namespace korvane {

class ModuleRecords;
struct ModuleDescriptor;

struct FindHit {
  int module = kNoModule;  // filled in by FindInModules
  std::wstring kind;       // "Process", "DLL", "Control" ...
  std::wstring name;       // what the module's list or tree shows
  std::wstring key;        // what the module's page selects the item by
};

// The text looked for: a hit holds it anywhere in its name, without regard
// to case. Blank text matches nothing.
class FindQuery {
 public:
  explicit FindQuery(std::wstring_view text);
  bool IsBlank() const { return m_strFolded.empty(); }
  bool Matches(std::wstring_view name) const;

 private:
  std::wstring m_strFolded;
};

// A module's part of the search: appends a hit for each item of `records`
// that `query` matches, in the order the page lists them.
using FindHook = void (*)(const ModuleRecords& records, const FindQuery& query,
                          std::vector<FindHit>& hits);

// Appends {kind, name, key} when the query matches `name`.
void AddHitIfMatch(const FindQuery& query, std::wstring kind, std::wstring name, std::wstring key,
                   std::vector<FindHit>& hits);

// Every module of `modules` with a find hook and a collector: its records
// collected from `image` as its page's first refresh would, then searched.
// Hits come in module order; a blank text collects nothing.
std::vector<FindHit> FindInModules(const std::vector<const ModuleDescriptor*>& modules,
                                   ce::DeviceImage& image, std::wstring_view text);

// The row of a list whose record has `key` (as `keyOf` gives it), or -1.
template <class Record, class KeyOf>
int FindRowByKey(const RecordRowModel<Record>& model, const std::wstring& key, KeyOf keyOf) {
  for (std::size_t row = 0; row < model.RowCount(); ++row) {
    const Record* record = model.RecordAt(row);
    if (record && keyOf(*record) == key) return static_cast<int>(row);
  }
  return -1;
}

}  // namespace korvane
