/*
 * Shows the storage cards as a page: a list over m_list.model, and labels and a gauge for
 * m_list.summary. OnInitDialog connects the list control to the model and must run before the
 * other list work. Activate and RebuildColumns both go through Refresh, which collects anew,
 * reloads the list and then updates the summary and the Open command. Saving writes the same
 * m_list that is on display.
 */
#include "modules/hardware/storage_page.h"

#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/wx.h>

#include <memory>

#include "common/module_ids.h"
#include "common/shell_helpers.h"
#include "framework/column_customize_dlg.h"
#include "framework/column_set.h"
#include "framework/frame_commands.h"
#include "framework/gauge_bar_ctrl.h"
#include "framework/list_page_wx.h"
#include "framework/page_messages.h"
#include "framework/virtual_list_ctrl.h"
#include "modules/hardware/hardware_modules.h"
#include "platform/current_device.h"
#include "platform/device_image.h"
#include "report/module_report.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

using Page = CStorageCardPage;
constexpr const wchar_t* kOpenText = L"Open";  // string 65013

DialogTemplate StorageTemplate() {
  using K = ControlKind;
  DialogTemplate t;
  t.id = Page::kTemplate;
  t.w = 195;
  t.h = 153;
  t.controls = {
      Ctl(Page::kListId, K::ListView, L"", 0, 0, 160, 70),
      Ctl(Page::kSummaryTitle, K::Static, L"Summary", 3, 74, 41, 8, style::kBold),
      Ctl(-1, K::Bitmap, L"", 45, 78, 149, 1, style::kLeft, res::kSeparatorBitmap),
      Ctl(-1, K::Static, L"No. of storage device(s):", 3, 85, 84, 8),
      Ctl(Page::kCountId, K::Static, L"(n/a)", 127, 85, 21, 8, style::kRight),
      Ctl(1077, K::Static, L"Total space:", 3, 98, 63, 8),
      Ctl(Page::kTotalId, K::Static, L"(n/a)", 91, 98, 58, 8, style::kRight),
      Ctl(1078, K::Static, L"Used space:", 3, 111, 63, 8),
      Ctl(Page::kUsedId, K::Static, L"(n/a)", 91, 111, 58, 8, style::kRight),
      Ctl(1042, K::Static, L"Free space:", 3, 124, 63, 8),
      Ctl(Page::kFreeId, K::Static, L"(n/a)", 91, 124, 58, 8, style::kRight),
      Ctl(1079, K::Static, L"Used (%):", 3, 136, 53, 8),
      Ctl(Page::kGaugeId, K::Gauge, L"", 94, 137, 57, 9),
  };
  return t;
}

const DialogTemplateRegistration kTemplateRegistration(StorageTemplate);
// Registers a factory rather than a page, so a page is constructed only when the factory is
// called.
const PageRegistration kRegistration(kStorageCard,
                                     [] { return std::make_unique<CStorageCardPage>(); });

// The page's own two images: the first two of the launcher's small ones,
// the storage card first.
std::unique_ptr<wxImageList> CardImages() {
  // The launcher list is owned here and freed on return; the bitmaps needed are added to the
  // page's own list first.
  std::unique_ptr<wxImageList> launcher(ui::CreateLauncherImages(false));
  int w = 16, h = 16;
  launcher->GetSize(0, w, h);
  auto images = std::make_unique<wxImageList>(w, h, true, 2);
  // The second bound covers a launcher list with fewer than two images.
  for (int i = 0; i < 2 && i < launcher->GetImageCount(); ++i) images->Add(launcher->GetBitmap(i));
  return images;
}

}  // namespace

CStorageCardPage::CStorageCardPage() : CModulePage(kTemplate) {
  BuildControlAs<CVirtualListCtrl>(kListId);
}
CStorageCardPage::~CStorageCardPage() {
  // The records go before the window does; the list must not paint them.
  if (m_pList) m_pList->SetModel(nullptr);
}

// Sets m_pList, which BuildColumns and the event callbacks use, so it is fetched before anything
// else. The model is attached before the columns are built from it.
void CStorageCardPage::OnInitDialog() {
  m_pList = ControlAs<CVirtualListCtrl>(kListId);
  m_pList->SetModel(&m_list.model);
  const auto images = CardImages();
  m_pList->SetRowImages(images.get());
  // The list starts sorted by field 0, the name, in direction 1.
  m_pList->Sorting() = SortState{0, 1};
  m_pList->SetSortHandler(
      [this](int field, int direction) { SortStorageCards(m_list.model, field, direction); });
  // The range matches usedPercent, which ShowSummary passes on as the position.
  if (auto* gauge = ControlAs<CGaugeBar>(kGaugeId)) gauge->SetRange(0, 100);
  BuildColumns();
  BindListPageEvents(
      *this, *m_pList,
      {[this] { UpdateOpenCommand(); }, nullptr, [this](const wxPoint& at) { OnContextMenu(at); }});
}

void CStorageCardPage::BuildColumns() {
  std::wstring order;
  // The stored order goes into the model first; the control then builds its columns from the
  // model.
  ReadColumnOrder(StorageCardModule().columns, order);
  SetUpStorageColumns(m_list.model, order);
  m_pList->BuildColumns();
}

std::wstring CStorageCardPage::LabelText(int id) const { return PageLabelText(*this, id); }

void CStorageCardPage::ShowSummary() {
  const StorageSummary& s = m_list.summary;
  SetPageLabel(*this, kCountId, s.count);
  SetPageLabel(*this, kTotalId, s.total);
  SetPageLabel(*this, kUsedId, s.used);
  SetPageLabel(*this, kFreeId, s.free);
  if (auto* gauge = ControlAs<CGaugeBar>(kGaugeId)) {
    gauge->m_strCaption = s.caption;
    gauge->SetPos(s.usedPercent);
    gauge->Refresh();
  }
}

void CStorageCardPage::Refresh(bool) {
  // Every refresh asks the platform again, whatever the flag.
  if (!m_pList) return;
  wxBusyCursor wait;
  ce::DeviceImage* device = ce::CurrentDevice();
  m_pList->Freeze();
  // With no current device both pointers are null, and the collector leaves an empty list with
  // zero sums.
  CollectStorageCards(m_list, device ? &device->GetStorageCards() : nullptr,
                      device ? &device->GetFileSystem() : nullptr);
  // The records were replaced behind the control's back, so it has to reload before its columns
  // are measured and it is thawed.
  m_pList->Reload();
  // The table's pixel widths clip this desktop's wider font: fit the texts.
  m_pList->AutoSizeColumns();
  m_pList->Thaw();
  ShowSummary();
  // Collecting clears the old rows, so the selection that Open depends on has to be checked again.
  UpdateOpenCommand();
}

void CStorageCardPage::Activate(bool active) {
  if (!active) return;
  // Set on each activation, so the default report name is this module's while its page is in
  // front.
  SetDefaultReportFileName(StorageCardModule().report.fileName);
  Refresh(true);
  // The host has shown Save, Customize and Open; Open needs a card.
  UpdateOpenCommand();
}

bool CStorageCardPage::SaveReport(int, int format, const std::wstring& path, std::wstring& title) {
  // Saves the records already on display without asking the platform again, so the report matches
  // what the user sees.
  return SaveModuleReport(StorageCardModule().report, m_list, format, path, title);
}

void CStorageCardPage::Customize() {
  if (RunColumnCustomizeDlg(GetWindow(), StorageCardModule().columns)) RebuildColumns();
}

// The old rows are dropped before the column map changes. A full Refresh follows because the cells
// are needed again and the summary adds only fields that are columns: bringing back a hidden Total
// column changes its sum from zero. Freeze calls nest, so the Thaw inside Refresh does not yet
// repaint the list; the outer one does.
void CStorageCardPage::RebuildColumns() {
  m_pList->Freeze();
  m_list.model.Clear();
  m_pList->Reload();
  BuildColumns();
  Refresh(true);
  m_pList->Thaw();
  m_pList->Refresh();
}

void CStorageCardPage::UpdateOpenCommand() {
  // A negative selection means that no row is selected.
  EnableCommand(cmd::kOpen, m_list.model.Selection() >= 0);
}

long CStorageCardPage::OnPageMessage(int message, long, long) {
  if (message == WM_PAGE_OPEN) OpenSelectedCard();
  return 0;
}

void CStorageCardPage::OpenSelectedCard() {
  const int row = m_list.model.Selection();
  // The page message arrives without any check of the selection, so it is tested here. Cast to
  // size_t, -1 would become a huge row index.
  if (row < 0) return;
  ShellOpen(L"\\" + m_list.model.CellText(static_cast<std::size_t>(row), 0), L"", true);
}

void CStorageCardPage::OnContextMenu(const wxPoint& at) {
  // Open is the only entry, so without a selected card no menu appears.
  if (m_list.model.Selection() < 0) return;
  wxMenu menu;
  menu.Append(ui::WxId(kMenuOpen), kOpenText);
  const int chosen = m_pList->GetPopupMenuSelectionFromUser(menu, at);
  // Closing the menu without a choice gives wxID_NONE, which must be sorted out before the id is
  // mapped back. The mapping undoes the WxId used when the entry was appended.
  if (chosen != wxID_NONE && ui::SuiteId(chosen) == kMenuOpen) OpenSelectedCard();
}

}  // namespace korvane
