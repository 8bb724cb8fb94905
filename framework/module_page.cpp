#include "framework/module_page.h"

#include <wx/wx.h>

#include <algorithm>
#include <array>

#include "common/module_ids.h"
#include "framework/dialog_builder.h"
#include "resources/dialog_templates.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {

CModulePage::CModulePage(int templateId) : m_nTemplate(templateId) {}

CModulePage::~CModulePage() {
  if (!m_pWnd) return;
  // Posted page messages refer to this object: drop them with the window.
  m_pWnd->DeletePendingEvents();
  m_pWnd->Destroy();
}

bool CModulePage::Create(wxWindow* parent) {
  const DialogTemplate* t = FindDialogTemplate(m_nTemplate);
  if (!t || !parent || m_pWnd) return false;
  m_pWnd = new wxPanel();
  m_pWnd->Hide();  // created hidden: the host shows it once laid out
  // A page is never wider than the handheld's screen, whatever its
  // template says: the builder fits the controls into that width.
  wxSize size = ui::DialogSizeToPixels(t->w, t->h);
  size.x = std::min(size.x, ui::Scaled(240));
  if (!m_pWnd->Create(parent, wxID_ANY, wxDefaultPosition, size, wxTAB_TRAVERSAL | wxBORDER_NONE)) {
    delete m_pWnd;
    m_pWnd = nullptr;
    return false;
  }
  m_pWnd->SetBackgroundColour(*wxWHITE);
  m_controls = ui::BuildDialogControls(m_pWnd, *t, m_makers);
  OnInitDialog();
  return true;
}

void CModulePage::Refresh(bool) {}
void CModulePage::SelectTab(int) {}
void CModulePage::ShowProperties() {}
void CModulePage::ShowOptions() {}
void CModulePage::Customize() {}
long CModulePage::OnPageMessage(int, long, long) { return 0; }
bool CModulePage::SelectItem(const std::wstring&) { return false; }

void CModulePage::PostPageMessage(int message, long wParam, long lParam) {
  if (!m_pWnd) return;
  // Queued on the page window: destroying the window drops it.
  m_pWnd->CallAfter([this, message, wParam, lParam] { OnPageMessage(message, wParam, lParam); });
}

wxWindow* CModulePage::Control(int id) const {
  auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

namespace {

std::array<PageFactory, kModuleCount>& Factories() {
  static std::array<PageFactory, kModuleCount> factories;
  return factories;
}

}  // namespace

PageRegistration::PageRegistration(int moduleId, PageFactory factory) {
  if (moduleId >= 0 && moduleId < kModuleCount)
    Factories()[static_cast<std::size_t>(moduleId)] = std::move(factory);
}

PageFactory ReplacePageFactory(int moduleId, PageFactory factory) {
  if (moduleId < 0 || moduleId >= kModuleCount) return nullptr;
  auto& slot = Factories()[static_cast<std::size_t>(moduleId)];
  PageFactory old = std::move(slot);
  slot = std::move(factory);
  return old;
}

std::unique_ptr<CModulePage> CreateModulePage(int moduleId) {
  if (moduleId < 0 || moduleId >= kModuleCount) return nullptr;
  const auto& factory = Factories()[static_cast<std::size_t>(moduleId)];
  return factory ? factory() : nullptr;
}

}  // namespace korvane
