// Find in the frame: the Tools command and the Ctrl+F key open the dialog, a hit chosen there
// opens its module with the item selected.
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include "framework/virtual_list_ctrl.h"
#include "gui_support.h"
#include "modules/software/dll_page.h"
#include "modules/system/network_page.h"
#include "modules/system/process_tree_ctrl.h"
#include "modules/system/taskman_page.h"
#include "resources/command_ids.h"
#include "shell/find_dlg.h"
#include "wait_until.h"

namespace korvane::test {
namespace {

CFindDlg* OpenFindDialog() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<CFindDlg*>(window); dialog && dialog->IsModal()) return dialog;
  return nullptr;
}

TEST_F(FrameTest, FindOpensTheHitsModuleWithItsItemSelected) {
  // Through the dialog: a library one process loaded, so the page must
  // open the process's Modules folder to select its line.
  std::vector<FindHit> found;
  ++g_allowDialogs;
  m_frame->CallAfter([&found] {
    CFindDlg* dialog = OpenFindDialog();
    ASSERT_TRUE(dialog);
    dialog->Text()->SetValue("cbkcore");
    dialog->Search();
    found = dialog->Found();
    for (std::size_t i = 0; i < found.size(); ++i)
      if (found[i].kind == L"Module") dialog->Hits()->Select(static_cast<long>(i));
    dialog->GoTo();
  });
  Command(cmd::kFind);
  --g_allowDialogs;
  ASSERT_EQ(found.size(), 2u);  // the line under backup.exe and the file
  EXPECT_EQ(found[0].name, L"cbkcore.dll (backup.exe)");
  ASSERT_EQ(CurrentModuleId(), kTaskManager);
  auto* taskman = dynamic_cast<CTaskManagerPage*>(m_host->CurrentPage());
  ASSERT_TRUE(taskman);
  const wxTreeItemId selected = taskman->Tree()->GetSelection();
  ASSERT_TRUE(selected.IsOk());
  EXPECT_EQ(taskman->Tree()->GetItemText(selected), "cbkcore.dll");
  EXPECT_EQ(taskman->Tree()->GetItemParent(selected),
            taskman->FolderOf(taskman->ProcessItemNamed(L"backup.exe"), L"Modules"));

  // Straight to the host: a list row, a tab of the tab strip, and a key
  // that names nothing (the module is shown, nothing selected).
  ASSERT_TRUE(m_host->ShowItem(found[1].module, found[1].key));
  auto* dlls = dynamic_cast<CDllPage*>(m_host->CurrentPage());
  ASSERT_TRUE(dlls);
  EXPECT_EQ(dlls->RowPath(dlls->List()->SelectedRow()), found[1].key);

  ASSERT_TRUE(m_host->ShowItem(kNetwork, L"GPRS1"));
  auto* network = dynamic_cast<CNetworkPage*>(m_host->CurrentPage());
  ASSERT_TRUE(network);
  EXPECT_EQ(network->CurrentIndex(), 2);
  EXPECT_EQ(m_host->TabStrip()->GetSelection(), 2);

  EXPECT_FALSE(m_host->ShowItem(kDlls, L"\\Windows\\no such.dll"));
  EXPECT_EQ(CurrentModuleId(), kDlls);
}

// Closes the Find dialog as soon as it comes up, noting that it did.
class FindDialogCloser : public wxEventFilter {
 public:
  FindDialogCloser() { wxEvtHandler::AddFilter(this); }
  ~FindDialogCloser() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_INIT_DIALOG)
      if (auto* dialog = dynamic_cast<CFindDlg*>(event.GetEventObject())) {
        opened = true;
        dialog->CallAfter([dialog] { dialog->EndModal(wxID_CANCEL); });
      }
    return Event_Skip;
  }
  bool opened = false;
};

TEST_F(FrameTest, CtrlFKeyOpensFind) {
  FindDialogCloser closer;
  ++g_allowDialogs;
  m_frame->Raise();
  m_frame->SetFocus();
  Pump();
  wxUIActionSimulator keys;
  ASSERT_TRUE(keys.Char('F', wxMOD_CONTROL));
  EXPECT_TRUE(kvtest::WaitUntil([&closer] {
    Pump();
    return closer.opened;
  }));
  --g_allowDialogs;
}

}  // namespace
}  // namespace korvane::test
