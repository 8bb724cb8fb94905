/*
 * Describes the built-in dialogs in code and keeps them, with those that pages register, in one
 * table keyed by template id. Templates() creates the table with the built-in entries on first
 * use; registrations add to it, and the two lookup functions read it. Its mutex guards each of
 * these accesses once the table exists.
 */
#include "resources/dialog_templates.h"

#include <map>
#include <memory>
#include <mutex>

#include "resources/command_ids.h"

namespace korvane {
namespace {

using K = ControlKind;

DialogTemplate Tpl(int id, std::wstring caption, int w, int h, bool child) {
  DialogTemplate t;
  t.id = id;
  t.caption = std::move(caption);
  t.w = w;
  t.h = h;
  t.child = child;
  return t;
}

DialogTemplate AboutTemplate() {
  DialogTemplate t = Tpl(100, L"", 161, 180, true);
  t.controls = {
      Ctl(-1, K::Icon, L"", 4, 4, 16, 16, style::kLeft, res::kAppIcon),
      Ctl(1049, K::Static, L"Korvane Version 4.0", 26, 4, 131, 10),
      Ctl(1034, K::Static, L"for Windows Mobile 2003", 26, 15, 131, 10),
      Ctl(-1, K::Bitmap, L"", 4, 30, 153, 3, style::kLeft, res::kSeparatorBitmap),
      Ctl(-1, K::Static, L"For more details, please visit:", 4, 40, 153, 10),
      Ctl(1050, K::Link, kMakerWebAddress, 4, 52, 153, 10, style::kCentre),
      Ctl(-1, K::Bitmap, L"", 30, 120, 100, 30, style::kLeft, res::kLogoBitmap),
  };
  return t;
}

// Places a group's controls relative to its top edge. With top 48 the icon and gauge sit at 60,
// "In Use" at 61 and the totals at 77. A box is 44 high, so the callers' step of 46 leaves a gap
// of 2.
void AddMemoryGroup(DialogTemplate& t, int top, const wchar_t* caption, int box, int gauge,
                    int total, int free) {
  t.controls.push_back(Ctl(box, K::GroupBox, caption, 2, top, 154, 44));
  t.controls.push_back(Ctl(-1, K::Icon, L"", 6, top + 12, 12, 12, style::kLeft, res::kMemoryIcon));
  t.controls.push_back(Ctl(-1, K::Static, L"In Use", 22, top + 13, 26, 9));
  t.controls.push_back(Ctl(gauge, K::Gauge, L"", 50, top + 12, 100, 11));
  t.controls.push_back(Ctl(total, K::Static, L"Total:", 22, top + 29, 64, 9));
  t.controls.push_back(Ctl(free, K::Static, L"Free:", 86, top + 29, 64, 9, style::kRight));
}

DialogTemplate MemoryTemplate() {
  DialogTemplate t = Tpl(134, L"", 158, 148, true);
  AddMemoryGroup(t, 2, L"Total Main Memory", 1084, 1004, 1009, 1005);
  AddMemoryGroup(t, 48, L"Program Memory", 1082, 1002, 1008, 1003);
  AddMemoryGroup(t, 94, L"Storage Memory", 1083, 1006, 1010, 1007);
  t.controls.push_back(Ctl(1059, K::Link, L"Memory settings", 4, 139, 70, 9));
  return t;
}

DialogTemplate SplashTemplate() {
  DialogTemplate t = Tpl(149, L"Korvane", 120, 70, false);
  t.controls = {
      Ctl(-1, K::Bitmap, L"", 10, 6, 100, 40, style::kLeft, res::kLogoBitmap),
      Ctl(1034, K::Static, L"Version 4.0", 10, 52, 100, 10, style::kCentre),
  };
  return t;
}

// Id 1049 also occurs in AboutTemplate. Ids need to differ only within one template, because Find
// searches a single one.
DialogTemplate OptionTemplate() {
  DialogTemplate t = Tpl(199, L"Option", 150, 80, false);
  t.controls = {
      Ctl(1094, K::Static, L"Please select the option to:", 6, 6, 138, 10, style::kBold),
      Ctl(1049, K::CheckBox, L"Hide files in ROM", 12, 24, 132, 12),
      Ctl(ctl::kOk, K::Link, L"OK", 20, 56, 50, 12, style::kCentre),
      Ctl(ctl::kCancel, K::Link, L"Cancel", 80, 56, 50, 12, style::kCentre),
  };
  return t;
}

struct Table {
  std::mutex mutex;
  std::map<int, std::shared_ptr<const DialogTemplate>> templates;
  Table() {
    // A new built-in template must be added to this list to be found. No lock is needed here,
    // since the table is not yet visible to other threads.
    for (auto make : {AboutTemplate, MemoryTemplate, SplashTemplate, OptionTemplate}) Add(make());
  }
  // Callers outside the constructor must hold the mutex. A template with an id already present
  // replaces the old one.
  void Add(DialogTemplate t) {
    const int id = t.id;
    templates[id] = std::make_shared<const DialogTemplate>(std::move(t));
  }
};

Table& Templates() {
  // A local static is built when first asked for, so registrations that run during static
  // initialisation in other files find a complete table, whatever the order of those files.
  static Table table;
  return table;
}

}  // namespace

const DialogControl* DialogTemplate::Find(int controlId) const {
  // The first match wins. Decorations share -1, so Find(-1) on the About template gives its icon.
  for (const auto& c : controls)
    if (c.id == controlId) return &c;
  return nullptr;
}

const DialogTemplate* FindDialogTemplate(int id) {
  auto& table = Templates();
  std::lock_guard lock(table.mutex);
  auto it = table.templates.find(id);
  // The table keeps ownership. The pointer outlives the lock, but registering the same id again
  // frees the template behind it.
  return it == table.templates.end() ? nullptr : it->second.get();
}

std::vector<int> DialogTemplateIds() {
  auto& table = Templates();
  std::lock_guard lock(table.mutex);
  std::vector<int> ids;
  ids.reserve(table.templates.size());
  // The map is ordered by key, which gives the ascending order without a sort.
  for (const auto& entry : table.templates) ids.push_back(entry.first);
  return ids;
}

DialogTemplateRegistration::DialogTemplateRegistration(
    const std::function<DialogTemplate()>& make) {
  auto& table = Templates();
  std::lock_guard lock(table.mutex);
  // make runs while the mutex is held, so it must not call FindDialogTemplate or
  // DialogTemplateIds, which would lock it a second time.
  table.Add(make());
}

DialogControl Ctl(int id, ControlKind kind, std::wstring text, int x, int y, int w, int h,
                  std::uint32_t flags, int resource) {
  DialogControl c;
  c.id = id;
  c.kind = kind;
  c.text = std::move(text);
  c.x = x;
  c.y = y;
  c.w = w;
  c.h = h;
  c.flags = flags;
  c.resource = resource;
  return c;
}

}  // namespace korvane
