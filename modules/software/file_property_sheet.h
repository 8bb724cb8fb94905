// CFilePropertySheet: the modal "Properties" window of one file or folder
// (template 150), with the General tab, the Version tab when the file has
// version information, and for a file the "Used by" tab, along the bottom
// edge.
#pragma once

#include <wx/dialog.h>
#include <wx/notebook.h>

#include <string>

namespace korvane {

class CFileGeneralPage;
class CFileUsersPage;
class CFileVersionPage;

inline constexpr int kFilePropertyTemplate = 150;
inline constexpr int kPropertyTabsId = 9000;

class CFilePropertySheet : public wxDialog {
 public:
  CFilePropertySheet(const std::wstring& path, wxWindow* parent);

  // Leave ROM entries out of a folder's tally; set before showing.
  bool m_bExcludeRom = false;

  int ShowModal() override;
  // What the dialog does when it initialises; ShowModal calls it once.
  void InitSheet();

  wxNotebook* Tabs() const { return m_pTabs; }
  CFileGeneralPage* GeneralPage() const { return m_pGeneral; }
  // nullptr when the file has no Version tab.
  CFileVersionPage* VersionPage() const { return m_pVersion; }
  // nullptr for a folder (or a path that is not there).
  CFileUsersPage* UsersPage() const { return m_pUsers; }

 private:
  std::wstring m_strPath;
  wxNotebook* m_pTabs = nullptr;
  CFileGeneralPage* m_pGeneral = nullptr;
  CFileVersionPage* m_pVersion = nullptr;
  CFileUsersPage* m_pUsers = nullptr;
  void FitTabsToPages();
  int m_nOkStrip = 0;  // height of the ok along the top
};

// Opens the sheet for `path` modally.
void ShowFileProperties(const std::wstring& path, wxWindow* parent, bool excludeRom = false);

}  // namespace korvane
