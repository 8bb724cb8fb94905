// CModulePage: what the host, the frame and the Save dialog know of every
// module page. A page is built from its dialog template as a child window
// of the host; the host shows one page at a time and drives it through the
// operations below and the private page messages.
#pragma once

#include <wx/panel.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "framework/dialog_builder.h"

namespace korvane {

class CModulePage {
 public:
  explicit CModulePage(int templateId);
  virtual ~CModulePage();
  CModulePage(const CModulePage&) = delete;
  CModulePage& operator=(const CModulePage&) = delete;

  // Creates the page window from its template as a hidden child of
  // `parent`; false when the template is missing or the window fails.
  bool Create(wxWindow* parent);
  wxWindow* GetWindow() const { return m_pWnd; }
  int TemplateId() const { return m_nTemplate; }

  // Re-collects and refills; a call with FALSE does nothing.
  virtual void Refresh(bool reload);
  // TRUE right after the page is shown and laid out, FALSE when hidden.
  virtual void Activate(bool active) = 0;
  // Nonzero when the report file was written.
  virtual bool SaveReport(int moduleId, int format, const std::wstring& path,
                          std::wstring& title) = 0;
  virtual void SelectTab(int tab);
  virtual void ShowProperties();
  virtual void ShowOptions();
  virtual void Customize();
  bool IsLoaded() const { return m_bLoaded; }

  // The private page messages (WM_PAGE_OPEN, WM_PAGE_SETVIEW ...). A page
  // that does not handle one returns 0.
  virtual long OnPageMessage(int message, long wParam, long lParam);
  // Delivered later on the UI thread, dropped when the page is gone first.
  void PostPageMessage(int message, long wParam, long lParam);
  long SendPageMessage(int message, long wParam, long lParam) {
    return OnPageMessage(message, wParam, lParam);
  }

  // The Network page's connection count decides its tabs; others have none.
  virtual int ConnectionCount() { return 0; }

  // Find: selects the item a hit's key names in the page's list or tree
  // and shows it; false when the page has no such item (or nothing to
  // find). The tab it shows, for pages in the host's tab strip.
  virtual bool SelectItem(const std::wstring& key);
  virtual int ShownTab() const { return 0; }

  // A control of the template by its id, or nullptr.
  wxWindow* Control(int id) const;
  template <class T>
  T* ControlAs(int id) const {
    return dynamic_cast<T*>(Control(id));
  }

 protected:
  // After the template's controls exist (the dialog's initialisation).
  virtual void OnInitDialog() {}

  // Before Create: the template's control `id` is built as a `T` (made
  // from the parent, its id, position, size and `args`) in place of the
  // plain kind the template names, so Control(id) is the page's own.
  template <class T, class... Args>
  void BuildControlAs(int id, Args... args) {
    m_makers[id] = [args...](wxWindow* parent, wxWindowID wxId, const wxPoint& pos,
                             const wxSize& size) -> wxWindow* {
      return new T(parent, wxId, pos, size, args...);
    };
  }

  bool m_bLoaded = false;

 private:
  int m_nTemplate;
  wxPanel* m_pWnd = nullptr;
  ui::ControlMakers m_makers;
  std::map<int, wxWindow*> m_controls;
};

// Pages register their factory by module id, in their own file:
//   static PageRegistration reg(kMemory, [] { return std::make_unique<CMemoryPage>(); });
using PageFactory = std::function<std::unique_ptr<CModulePage>()>;
struct PageRegistration {
  PageRegistration(int moduleId, PageFactory factory);
};
// Puts `factory` in place for `moduleId` and returns the one it replaces.
PageFactory ReplacePageFactory(int moduleId, PageFactory factory);
// The page of `moduleId`, or nullptr when the module has no page yet.
std::unique_ptr<CModulePage> CreateModulePage(int moduleId);

}  // namespace korvane
