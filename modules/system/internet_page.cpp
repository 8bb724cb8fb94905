/*
 * Shows how much the browser's cache, history and cookie folders and its typed-address list hold,
 * with links to view or clear them. Static objects register the dialog template and the page
 * factory. Refresh should come first: it reads the folder paths into m_folders, which the size
 * headings and the links then use. A link that clears something updates only its own heading
 * afterwards.
 */
#include "modules/system/internet_page.h"

#include <wx/stattext.h>
#include <wx/wx.h>

#include "common/module_ids.h"
#include "common/shell_helpers.h"
#include "common/suite_services.h"
#include "platform/current_device.h"
#include "platform/registry.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

using Page = CInternetOptionsPage;

// One section: a heading whose id lets the page replace its text, a separator 9 units below top
// and the description 11 below. With top 39 they sit at 39, 48 and 50. The description is 100 wide
// from x 3, so it ends at 103, just short of the links that start at 104.
void AddSection(DialogTemplate& t, int top, int heading, const wchar_t* title,
                const wchar_t* description) {
  using K = ControlKind;
  t.controls.push_back(Ctl(heading, K::Static, title, 3, top, 156, 8));
  t.controls.push_back(
      Ctl(-1, K::Bitmap, L"", 3, top + 9, 156, 1, style::kLeft, res::kSeparatorBitmap));
  t.controls.push_back(Ctl(-1, K::Static, description, 3, top + 11, 100, 24));
}

DialogTemplate InternetTemplate() {
  using K = ControlKind;
  DialogTemplate t;
  t.id = Page::kTemplate;
  t.w = 162;
  t.h = 147;
  // Sections start 38 units apart: 1, 39, 77 and 115.
  AddSection(t, 1, Page::kCacheHeading, L"Temporary Internet files",
             L"Web content that has been viewed or synchronized with the device.");
  t.controls.push_back(
      Ctl(Page::kViewFiles, K::Link, L"View files", 104, 12, 55, 9, style::kRight));
  t.controls.push_back(
      Ctl(Page::kDeleteFiles, K::Link, L"Delete files", 104, 22, 55, 9, style::kRight));
  AddSection(t, 39, Page::kHistoryHeading, L"History",
             L"Contains links to pages visited in the past.");
  t.controls.push_back(
      Ctl(Page::kClearHistory, K::Link, L"Clear History", 104, 50, 55, 9, style::kRight));
  AddSection(t, 77, Page::kCookiesHeading, L"Cookies",
             L"Contains information go between Web server and browser.");
  t.controls.push_back(
      Ctl(Page::kClearCookies, K::Link, L"Clear Cookies", 104, 88, 55, 9, style::kRight));
  AddSection(t, 115, Page::kAddressHeading, L"Address History",
             L"The URLs you've visited in the past.");
  // This link is wider than the others, so it starts further left: 72 + 87 gives 159, the same
  // right edge as 104 + 55.
  t.controls.push_back(
      Ctl(Page::kClearAddresses, K::Link, L"Clear Address History", 72, 136, 87, 9, style::kRight));
  return t;
}

const DialogTemplateRegistration kTemplateRegistration(InternetTemplate);
const PageRegistration kRegistration(kInternetOption,
                                     [] { return std::make_unique<CInternetOptionsPage>(); });

ce::FileSystem* DeviceFileSystem() {
  ce::DeviceImage* device = ce::CurrentDevice();
  return device ? &device->GetFileSystem() : nullptr;
}

}  // namespace

CInternetOptionsPage::CInternetOptionsPage() : CModulePage(kTemplate) {}

void CInternetOptionsPage::OnInitDialog() {
  if (ui::BoldFont().IsOk()) {
    m_linkFont = ui::BoldFont();
    // wxFont copies share their data until one is changed, so underlining this copy leaves the
    // shared bold font as it was.
    m_linkFont.SetUnderlined(true);
    for (int id : {kClearHistory, kViewFiles, kDeleteFiles, kClearCookies, kClearAddresses})
      if (wxWindow* link = Control(id)) link->SetFont(m_linkFont);
  }
  // Button events travel up from the links to the page window, so they are bound there, even when
  // no bold font was found. Each handler captures its id by value, as the loop variable is gone by
  // the time of a tap.
  for (int id : {kViewFiles, kDeleteFiles, kClearHistory, kClearCookies, kClearAddresses})
    GetWindow()->Bind(
        wxEVT_BUTTON, [this, id](wxCommandEvent&) { OnLink(id); }, ui::WxId(id));
}

void CInternetOptionsPage::SetHeading(int id, const std::wstring& text) {
  if (auto* label = ControlAs<wxStaticText>(id)) label->SetLabel(text);
}

std::wstring CInternetOptionsPage::HeadingText(int id) const {
  auto* label = ControlAs<wxStaticText>(id);
  return label ? label->GetLabel().ToStdWstring() : std::wstring();
}

// Without a device the heading keeps its last text; the same goes for history and cookies.
void CInternetOptionsPage::UpdateCache() {
  if (ce::FileSystem* fs = DeviceFileSystem())
    SetHeading(kCacheHeading, CacheHeading(CacheFolderSize(*fs, m_folders.cache)));
}

void CInternetOptionsPage::UpdateHistory() {
  if (ce::FileSystem* fs = DeviceFileSystem())
    SetHeading(kHistoryHeading, HistoryHeading(CacheFolderSize(*fs, m_folders.history)));
}

void CInternetOptionsPage::UpdateCookies() {
  if (ce::FileSystem* fs = DeviceFileSystem())
    SetHeading(kCookiesHeading, CookiesHeading(CacheFolderSize(*fs, m_folders.cookies)));
}

void CInternetOptionsPage::UpdateAddresses() {
  const ce::Registry* registry = SuiteRegistry();
  // Unlike the folder headings, this one is rewritten even without its source: no registry shows
  // as 0 items.
  SetHeading(kAddressHeading, AddressHistoryHeading(registry ? AddressHistoryCount(*registry) : 0));
}

void CInternetOptionsPage::Refresh(bool reload) {
  if (!reload || !GetWindow()) return;
  wxBusyCursor wait;  // the folder trees are walked on every refresh
  // Without a registry the defaults are put back, so that paths from an earlier refresh don't stay
  // in use.
  if (const ce::Registry* registry = SuiteRegistry())
    m_folders = ReadBrowserFolders(*registry);
  else
    m_folders = BrowserFolders{};
  UpdateCache();
  UpdateHistory();
  UpdateCookies();
  UpdateAddresses();
}

void CInternetOptionsPage::OnLink(int id) {
  // The link has already dropped its pressed look when the tap ended.
  ce::FileSystem* fs = DeviceFileSystem();
  wxBusyCursor wait;
  switch (id) {
    case kViewFiles:
      ShellOpen(m_folders.cache, L"", true);
      break;
    case kDeleteFiles:
      // Files in use survive the deletion, so the heading is measured again rather than set to
      // zero.
      if (fs) DeleteCacheFolder(*fs, m_folders.cache);
      UpdateCache();
      break;
    case kClearHistory:
      if (fs) DeleteCacheFolder(*fs, m_folders.history);
      UpdateHistory();
      break;
    case kClearCookies:
      if (fs) DeleteCacheFolder(*fs, m_folders.cookies);
      UpdateCookies();
      break;
    case kClearAddresses:
      if (ce::Registry* registry = SuiteRegistry()) ClearAddressHistory(*registry);
      UpdateAddresses();
      break;
    default:
      break;
  }
}

}  // namespace korvane
