/*
 * Searches modules by collecting their records from the device image and handing them to each
 * module's find hook. FindInModules folds the text once into a FindQuery, which the hooks test
 * names against, usually through AddHitIfMatch. Hits leave the hook without a module id, and
 * FindInModules stamps it afterwards.
 */
#include "framework/module_find.h"

#include "common/message_box.h"
#include "framework/module_descriptor.h"
#include "platform/text.h"

namespace korvane {
namespace {

// A search asks nothing: the boxes a collector shows on the way (a log
// that does not open ...) are answered as their default would be, unseen.
class SilentBoxes : public MessageBoxSink {
 public:
  SilentBoxes() : m_pPrevious(CurrentMessageBoxSink()) { SetMessageBoxSink(this); }
  ~SilentBoxes() override { SetMessageBoxSink(m_pPrevious); }
  SilentBoxes(const SilentBoxes&) = delete;
  SilentBoxes& operator=(const SilentBoxes&) = delete;
  int Show(const std::wstring&, const std::wstring&, unsigned type) override {
    // The low four bits name the button set and the bits above carry icons and flags, so MB_YESNO
    // with a question icon (0x24) still gives 0x4 and is answered IDNO.
    switch (type & 0xF) {
      case MB_OK:
        return IDOK;
      case MB_YESNO:
        return IDNO;
      default:
        return IDCANCEL;
    }
  }

 private:
  MessageBoxSink* m_pPrevious;
};

}  // namespace

FindQuery::FindQuery(std::wstring_view text) {
  const std::size_t first = text.find_first_not_of(L" \t");
  const std::size_t last = text.find_last_not_of(L" \t");
  // Text of blanks alone leaves m_strFolded empty, which is what IsBlank tests. "  Wi Fi " gives
  // first 2 and last 6, so "wi fi" with its inner blank kept.
  if (first != std::wstring_view::npos)
    m_strFolded = ce::ToLower(text.substr(first, last - first + 1));
}

// The blank test is needed because find of an empty string succeeds at 0 and would match any name.
bool FindQuery::Matches(std::wstring_view name) const {
  return !IsBlank() && ce::ToLower(name).find(m_strFolded) != std::wstring::npos;
}

void AddHitIfMatch(const FindQuery& query, std::wstring kind, std::wstring name, std::wstring key,
                   std::vector<FindHit>& hits) {
  if (!query.Matches(name)) return;
  hits.push_back({kNoModule, std::move(kind), std::move(name), std::move(key)});
}

std::vector<FindHit> FindInModules(const std::vector<const ModuleDescriptor*>& modules,
                                   ce::DeviceImage& image, std::wstring_view text) {
  std::vector<FindHit> hits;
  const FindQuery query(text);
  if (query.IsBlank()) return hits;
  // Lives until the return, so the previous sink comes back even when a collector throws.
  const SilentBoxes silent;
  for (const ModuleDescriptor* module : modules) {
    if (!module || !module->find || !module->report.collect) continue;
    const std::unique_ptr<ModuleRecords> records = module->report.collect(image);
    if (!records) continue;
    // Hits from here on belong to this module; earlier ones keep their id.
    const std::size_t first = hits.size();
    module->find(*records, query, hits);
    for (std::size_t i = first; i < hits.size(); ++i) hits[i].module = module->id;
  }
  return hits;
}

}  // namespace korvane
