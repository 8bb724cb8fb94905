// The folder chooser of the Save dialog (template 169): the device's
// folders as a tree under the device name.
#pragma once

#include <wx/dialog.h>
#include <wx/treectrl.h>

#include <map>
#include <memory>
#include <string>

namespace korvane {

class CFolderPickerDlg : public wxDialog {
 public:
  // Opens with `folder` ("\Windows\Start Menu", a trailing "\" or not)
  // expanded and selected; the root when it is empty or not on the device.
  explicit CFolderPickerDlg(wxWindow* parent, const std::wstring& folder = std::wstring());
  ~CFolderPickerDlg() override;

  // The chosen folder, ending in "\" (after OK).
  const std::wstring& Path() const { return m_strPath; }

  wxTreeCtrl* Tree() const { return m_pTree; }
  // The device path an item stands for ("\" for the root).
  std::wstring ItemPath(const wxTreeItemId& item) const;
  // Fills an item with its sub-folders (once) as expanding it does.
  void FillItem(const wxTreeItemId& item);

  void OnOk() {
    Accept();
    EndModal(wxID_OK);
  }
  // Takes the selected item's folder as the result.
  void Accept();
  void OnCancel() { EndModal(wxID_CANCEL); }

 private:
  void OnExpanding(wxTreeEvent& event);
  void OnCollapsed(wxTreeEvent& event);
  void SetImages(const wxTreeItemId& item, bool open);
  void OpenAt(const std::wstring& folder);

  wxTreeCtrl* m_pTree = nullptr;
  std::unique_ptr<wxImageList> m_pImages;
  std::wstring m_strPath;
};

}  // namespace korvane
