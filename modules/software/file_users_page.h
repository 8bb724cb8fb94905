// CFileUsersPage: the "Used by" tab of the Properties window (template
// 241): the file's vendor, and the processes, classes and installed
// programs that use it, one row each.
#pragma once

#include <wx/listctrl.h>
#include <wx/panel.h>

#include <map>
#include <string>

#include "modules/software/file_users.h"

namespace korvane {

inline constexpr int kFileUsersTemplate = 241;

class CFileUsersPage : public wxPanel {
 public:
  static constexpr int kVendorId = 1001;
  static constexpr int kCountId = 1002;
  static constexpr int kUsersId = 1003;

  CFileUsersPage(wxWindow* parent, FileUsers users);

  const FileUsers& Users() const { return m_users; }
  std::wstring ControlText(int id) const;
  wxListView* List() const { return m_pList; }

 private:
  void FillList();

  FileUsers m_users;
  std::map<int, wxWindow*> m_controls;
  wxListView* m_pList = nullptr;
};

}  // namespace korvane
