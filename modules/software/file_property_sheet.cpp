#include "modules/software/file_property_sheet.h"

#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>

#include "framework/dialog_builder.h"
#include "framework/dialog_keys_wx.h"
#include "modules/software/file_general_page.h"
#include "modules/software/file_properties.h"
#include "modules/software/file_users_page.h"
#include "modules/software/file_version_page.h"
#include "platform/current_device.h"
#include "resources/command_ids.h"
#include "resources/dialog_templates.h"
#include "ui/id_map.h"

namespace korvane {
namespace {

DialogTemplate SheetTemplate() {
  DialogTemplate t;
  t.id = kFilePropertyTemplate;
  t.caption = L"Properties";
  t.w = 174;
  t.h = 166;
  t.child = false;
  return t;
}

const DialogTemplateRegistration kTemplate(SheetTemplate);

ce::FileSystem* DeviceFileSystem() {
  ce::DeviceImage* device = ce::CurrentDevice();
  return device ? &device->GetFileSystem() : nullptr;
}

}  // namespace

CFilePropertySheet::CFilePropertySheet(const std::wstring& path, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Properties", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_strPath(path) {
  if (const DialogTemplate* t = FindDialogTemplate(kFilePropertyTemplate))
    SetClientSize(ui::DialogSizeToPixels(t->w, t->h));
}

void CFilePropertySheet::InitSheet() {
  if (m_pTabs) return;
  m_pTabs = new wxNotebook(this, ui::WxId(kPropertyTabsId), wxDefaultPosition, wxDefaultSize,
                           wxNB_BOTTOM);
  m_pGeneral = new CFileGeneralPage(m_pTabs, m_strPath, m_bExcludeRom);
  m_pTabs->AddPage(m_pGeneral, "General", true);
  VersionPageData version;
  if (LoadVersionPage(DeviceFileSystem(), m_strPath, version)) {
    m_pVersion = new CFileVersionPage(m_pTabs, std::move(version));
    m_pTabs->AddPage(m_pVersion, "Version", false);
  }
  if (m_pGeneral->Data().found && !m_pGeneral->Data().isFolder) {
    // Every process, class and uninstall log is looked at.
    wxBusyCursor wait;
    m_pUsers = new CFileUsersPage(m_pTabs, FindFileUsers(CurrentFileUserSources(), m_strPath));
    m_pTabs->AddPage(m_pUsers, "Used by", false);
  }
  m_pTabs->SetSelection(0);
  // After the tabs: a lone child would be stretched over the whole window.
  m_nOkStrip = AddOkStrip(this);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { EndDialog(wxID_OK); }, ui::WxId(ctl::kOk));
  BindDialogKeys(this);
  FitTabsToPages();
  // The tabs cover the client area under the ok strip, their left edge
  // just outside it.
  auto place = [this] {
    const wxSize client = GetClientSize();
    m_pTabs->SetSize(-2, m_nOkStrip, client.x + 2, client.y - m_nOkStrip);
  };
  place();
  Bind(wxEVT_SIZE, [place](wxSizeEvent& e) {
    place();
    e.Skip();
  });
}

void CFilePropertySheet::FitTabsToPages() {
  wxSize page = m_pGeneral->GetSize();
  if (m_pVersion) page.IncTo(m_pVersion->GetSize());
  if (m_pUsers) page.IncTo(m_pUsers->GetSize());
  // The toolkit's tab strip is taller than the handheld's 21 pixels: the
  // sheet grows so that the strip never covers the bottom of a page.
  const wxSize needed = m_pTabs->CalcSizeFromPage(page);
  const wxSize client = GetClientSize();
  SetClientSize(std::max(client.x, needed.x - 2),
                m_nOkStrip + std::max(client.y - m_nOkStrip, needed.y));
}

int CFilePropertySheet::ShowModal() {
  InitSheet();
  return wxDialog::ShowModal();
}

void ShowFileProperties(const std::wstring& path, wxWindow* parent, bool excludeRom) {
  CFilePropertySheet sheet(path, parent);
  sheet.m_bExcludeRom = excludeRom;
  sheet.ShowModal();
}

}  // namespace korvane
