/*
 * Drives the column order dialog through its own handlers and checks the list control, the return
 * code and the stored setting together. Most tests call the handlers on a dialog that is never
 * shown; the last one goes through the modal entry point, whose result tells the caller whether to
 * rebuild its columns.
 */
#include <gtest/gtest.h>
#include <wx/testing.h>

#include <functional>

#include "common/module_ids.h"
#include "framework/column_customize_dlg.h"
#include "lists_fixture.h"
#include "shell/module_list.h"

namespace korvane {
namespace {

const ColumnSet* Columns(int moduleId) { return FindModule(moduleId)->columns; }

// Pairs each title with the field index kept as item data. The data is unsigned, so it is cast to
// compare with plain longs.
std::vector<std::pair<wxString, long>> Rows(wxListView& list) {
  std::vector<std::pair<wxString, long>> rows;
  for (long i = 0; i < list.GetItemCount(); ++i)
    rows.emplace_back(list.GetItemText(i), static_cast<long>(list.GetItemData(i)));
  return rows;
}

void Select(wxListView& list, long row) { list.Select(row); }

TEST_F(ListsGui, AdvanceMovesSizeToTheTopAndSaves) {
  CColumnCustomizeDlg dialog(frame, Columns(kDlls));
  EXPECT_EQ(dialog.GetTitle(), "Advance");
  wxListView& list = *dialog.List();
  ASSERT_EQ(list.GetColumnCount(), 1);
  ASSERT_EQ(list.GetItemCount(), 6);
  EXPECT_EQ(list.GetItemText(5), "Size");
  EXPECT_EQ(list.GetItemData(5), 5u);

  Select(list, 5);
  for (int i = 0; i < 5; ++i) dialog.OnMoveUp();
  EXPECT_EQ(list.GetFirstSelected(), 0);
  // The field index has to travel with the title, as it identifies the field after rows are
  // swapped: row 0 now carries 5 and row 1 carries 0.
  EXPECT_EQ(Rows(list)[0], std::make_pair(wxString("Size"), 5L));
  EXPECT_EQ(Rows(list)[1], std::make_pair(wxString("Name"), 0L));
  dialog.OnSave();
  EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
  EXPECT_EQ(Setting(L"dc"), L"501234");

  // The next dialog shows the stored order.
  CColumnCustomizeDlg again(frame, Columns(kDlls));
  EXPECT_EQ(again.List()->GetItemText(0), "Size");
}

TEST_F(ListsGui, AdvanceEdgesAndSaveWithoutMoveAreCancel) {
  CColumnCustomizeDlg dialog(frame, Columns(kMediaFiles));
  wxListView& list = *dialog.List();
  ASSERT_EQ(list.GetItemCount(), 5);
  const auto before = Rows(list);
  Select(list, 0);
  dialog.OnMoveUp();
  Select(list, 4);
  dialog.OnMoveDown();
  EXPECT_EQ(Rows(list), before);
  EXPECT_EQ(list.GetFirstSelected(), 4);
  dialog.OnSave();
  EXPECT_EQ(dialog.GetReturnCode(), wxID_CANCEL);
  // Saving without a net move does not even store the default order.
  EXPECT_EQ(Setting(L"mc"), std::nullopt);

  CColumnCustomizeDlg other(frame, Columns(kDatabases));
  EXPECT_EQ(other.List()->GetItemCount(), 0);
  other.OnCancel();
  EXPECT_EQ(other.GetReturnCode(), wxID_CANCEL);
}

// Runs steps on the dialog while it is shown modally; it ends with the code
// its text buttons chose.
class DriveAdvance : public wxExpectModalBase<CColumnCustomizeDlg, DriveAdvance> {
 public:
  explicit DriveAdvance(std::function<void(CColumnCustomizeDlg&)> steps)
      : m_steps(std::move(steps)) {}

 protected:
  int OnInvoked(CColumnCustomizeDlg* dialog) const override {
    m_steps(*dialog);
    // wxWidgets takes this value as the result of ShowModal, so it must be the code the handlers
    // have just set.
    return dialog->GetReturnCode();
  }

 private:
  std::function<void(CColumnCustomizeDlg&)> m_steps;
};

TEST_F(ListsGui, AdvanceRunsModallyThroughTheTextButtons) {
  // Starts as true so that the false below can only come from the call.
  bool rebuilt = true;
  wxTEST_DIALOG(rebuilt = RunColumnCustomizeDlg(frame, Columns(kStorageCard)),
                DriveAdvance([](CColumnCustomizeDlg& d) { d.OnSave(); }));
  EXPECT_FALSE(rebuilt);  // nothing moved
  wxTEST_DIALOG(rebuilt = RunColumnCustomizeDlg(frame, Columns(kStorageCard)),
                DriveAdvance([](auto& d) {
                  // Row 4 moves up once, past field 3, which turns 01234 into 01243 and makes the
                  // save count as a change.
                  d.List()->Select(4);
                  d.OnMoveUp();
                  d.OnSave();
                }));
  EXPECT_TRUE(rebuilt);
  EXPECT_EQ(Setting(L"fc"), L"01243");
}

}  // namespace
}  // namespace korvane
