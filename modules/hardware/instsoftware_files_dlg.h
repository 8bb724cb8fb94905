// CInstalledFilesDlg, "File Properties" (template 141): one program's
// uninstall log as a tree under the program's name — its files, shared
// files, folders, self-registered DLLs and registry keys — with the record
// count, and the Properties window of a selected file.
#pragma once

#include <wx/dialog.h>
#include <wx/treectrl.h>

#include <string>

#include "modules/hardware/instsoftware_log.h"

namespace korvane {

class CColorTreeCtrl;

class CInstalledFilesDlg : public wxDialog {
 public:
  static constexpr int kTemplate = 141;
  static constexpr int kTreeId = 1001;
  static constexpr int kCountId = 1008;
  static constexpr int kPropertiesId = 1010;
  static constexpr int kCloseId = 1048;
  static constexpr int kMenuProperties = 9001;

  CInstalledFilesDlg(wxWindow* parent, std::wstring programName);
  ~CInstalledFilesDlg() override;

  int ShowModal() override;
  // What the dialog does when it initialises; ShowModal calls it once.
  void InitFiles();

  // The events of the tree and the links.
  void OnSelectionChanged();
  void OnActivated();
  void OnContextCommand(int command);
  void OnPropertiesLink();
  void OnCloseLink();

  CColorTreeCtrl* Tree() const { return m_pTree; }
  const UninstallTree& Model() const { return m_tree; }
  // A file or shared file under its group: Properties opens it.
  bool IsFileLeaf(const wxTreeItemId& item) const;
  bool PropertiesEnabled() const;
  std::wstring CountText() const;
  // The item under `parent` with `text`, or an invalid id.
  wxTreeItemId FindChild(const wxTreeItemId& parent, const std::wstring& text) const;

 private:
  void AddChildren(const wxTreeItemId& parent, const UninstallTreeNode& node);
  wxTreeItemId AddNode(const wxTreeItemId& parent, const UninstallTreeNode& node);
  void OnContextMenu(const wxPoint& at);
  void OpenSelectedFile();
  void Finish(int code);

  std::wstring m_strName;
  UninstallTree m_tree;
  CColorTreeCtrl* m_pTree = nullptr;
  bool m_bInitialised = false;
};

}  // namespace korvane
