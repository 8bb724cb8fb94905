/*
 * Builds a modal window that shows one device record through a single page shared by its tabs. The
 * constructor only takes the font and size from the registered template; SetUpDialog creates the
 * images, notebook, panes, page and ok strip, and ShowModal runs it before the modal loop starts.
 * From then on a tab change moves the page into the selected pane and refills it, and a size event
 * lays out the notebook below the strip and the page inside its pane.
 */
#include "modules/hardware/device_properties_dlg.h"

#include <wx/panel.h>

#include <algorithm>

#include "framework/dialog_builder.h"
#include "framework/dialog_keys_wx.h"
#include "modules/hardware/device_icons_wx.h"
#include "modules/hardware/device_prop_page.h"
#include "modules/hardware/device_properties.h"
#include "resources/dialog_templates.h"
#include "ui/id_map.h"

namespace korvane {
namespace {

DialogTemplate PropertiesTemplate() {
  DialogTemplate t;
  t.id = CDevicePropertiesDlg::kTemplate;
  t.caption = L"Device Properties";
  t.w = 154;
  t.h = 161;
  t.child = false;
  return t;
}

const DialogTemplateRegistration kTemplateRegistration(PropertiesTemplate);

}  // namespace

CDevicePropertiesDlg::CDevicePropertiesDlg(wxWindow* parent, const DeviceRecord* record)
    : wxDialog(parent, wxID_ANY, "Device Properties", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_pRecord(record) {
  if (const DialogTemplate* t = FindDialogTemplate(kTemplate)) {
    SetFont(ui::TemplateFont(*t));
    SetClientSize(ui::DialogSizeToPixels(t->w, t->h));
  }
}

CDevicePropertiesDlg::~CDevicePropertiesDlg() {
  // The list inside the page uses the images: the windows go first.
  DestroyChildren();
}

void CDevicePropertiesDlg::SetUpDialog() {
  // The images double as the set-up mark, so a caller may run SetUpDialog before ShowModal without
  // building the controls twice.
  if (m_pImages) return;
  m_pImages = CreateDevicePropertyImages();
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnCloseRequest(); }, ui::WxId(ctl::kOk));
  BindDialogKeys(this, ctl::kOk, CDevicePropPage::kCloseId);
  if (!m_pRecord) return;
  m_pTabs = new wxNotebook(this, ui::WxId(kTabsId), wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM);
  m_pTabs->SetCanFocus(false);
  m_panes.push_back(new wxPanel(m_pTabs));
  m_pTabs->AddPage(m_panes.back(), "General", true);
  if (HasResourcesTab(*m_pRecord)) {
    m_panes.push_back(new wxPanel(m_pTabs));
    m_pTabs->AddPage(m_panes.back(), "Resources", false);
  }
  m_pPage = new CDevicePropPage(m_panes.front(), this, *m_pRecord, m_pImages.get());
  // After the tabs: a lone child would be stretched over the whole window.
  m_nOkStrip = AddOkStrip(this);
  for (wxWindow* pane : m_panes) {
    pane->Bind(wxEVT_SIZE, [this, pane](wxSizeEvent& e) {
      if (m_pPage && m_pPage->GetParent() == pane) m_pPage->SetSize(pane->GetClientSize());
      e.Skip();
    });
  }
  // Bound after the pages are added, so the first selection does not reach OnTabChanged. The
  // source check drops events that bubble up from another book control further down.
  m_pTabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
    if (e.GetEventObject() == m_pTabs) OnTabChanged(e.GetSelection());
    e.Skip();
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    LayOut();
    e.Skip();
  });
  FitPage();
  LayOut();
  m_pPage->Show();
}

void CDevicePropertiesDlg::FitPage() {
  // The toolkit's tab strip is taller than the handheld's: the window grows
  // so that the whole page, its Close link included, stays in view.
  const wxSize page = m_pPage->GetSize();
  wxSize needed = m_pTabs->CalcSizeFromPage(page);
  // LayOut puts the notebook's left edge at -2, so a notebook 242 pixels wide needs a client area
  // of just 240.
  needed.x -= 2;
  needed.y += m_nOkStrip;
  const wxSize client = GetClientSize();
  if (needed.x > client.x || needed.y > client.y)
    SetClientSize(std::max(needed.x, client.x), std::max(needed.y, client.y));
}

void CDevicePropertiesDlg::LayOut() {
  if (!m_pTabs) return;
  // The tabs cover the client area, their left edge just outside it.
  const wxSize client = GetClientSize();
  m_pTabs->SetSize(-2, m_nOkStrip, client.x + 2, client.y - m_nOkStrip);
  if (m_pPage && m_pPage->GetParent()) m_pPage->SetSize(m_pPage->GetParent()->GetClientSize());
}

void CDevicePropertiesDlg::OnTabChanged(int tab) {
  // The notebook reports "no selection" as -1, which must not become an index.
  if (!m_pPage || tab < 0 || static_cast<std::size_t>(tab) >= m_panes.size()) return;
  wxWindow* pane = m_panes[static_cast<std::size_t>(tab)];
  if (m_pPage->GetParent() != pane) {
    m_pPage->Reparent(pane);
    // The new pane may have had its size event while the page was elsewhere, so the page takes the
    // pane's size here.
    m_pPage->SetSize(pane->GetClientSize());
  }
  m_pPage->SetTab(tab);
  m_pPage->Fill();
}

void CDevicePropertiesDlg::OnCloseRequest() {
  m_bCloseRequested = true;
  // EndModal is valid only inside a modal loop; outside one the request is just recorded for
  // CloseRequested.
  if (IsModal()) EndModal(wxID_CANCEL);
}

int CDevicePropertiesDlg::ShowModal() {
  SetUpDialog();
  return wxDialog::ShowModal();
}

}  // namespace korvane
