/*
 * Drives the save flow, its dialogs and the folder chooser against a device image opened from a
 * temporary folder. The fixture writes a registry and a small file tree, opens them as the current
 * device and hands its registry and shell to the suite. Tests then work on a dialog directly or
 * call RunSaveFlow under wxWidgets modal expectations, which fill each dialog in through its own
 * handlers and answer in place of the user. Results are read back from the files in the folder,
 * the message boxes a RecordingSink caught and the launch requests the image's shell recorded.
 */
#include "report/save_report_dlg.h"
// Before any system header: the file-system header names ::stat, which
// <sys/stat.h> also declares as a function.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <fstream>
#include <functional>

#include "../report_test_support.h"
#include "common/module_ids.h"
#include "common/settings_store.h"
#include "common/suite_services.h"
#include "framework/module_page.h"
#include "framework/row_model.h"
#include "pixels.h"
#include "platform/atomic_file.h"
#include "platform/current_device.h"
#include "platform/device_image.h"
#include "platform/filesystem.h"
#include "report/confirm_replace_dlg.h"
#include "report/folder_picker_dlg.h"
#include "report/report_writer.h"
#include "resources/dialog_templates.h"
#include "shell/module_list.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

using test::RecordingSink;
using test::TempFolder;

// A page whose list has two columns and two rows; its report goes through
// the list writer as every list page's does.
class ListPage : public CModulePage {
 public:
  ListPage() : CModulePage(100) {
    m_model.SetFields({L"Name", L"Size"});
    m_model.SetColumnMap({0, 1});
    // The name needs markup escaping in both formats, and the next row's euro sign lies outside
    // Latin-1. That row's empty size shows up in XML as size="".
    m_model.AddRow({L"a<b>.dll", L"1 KB"});
    m_model.AddRow({L"\u20ac.dll", L""});
  }
  void Activate(bool) override {}
  // Only an empty title is filled in, so a caller's own title would win. The path is copied
  // because WriteListReport takes that argument as a changeable string: with a last argument of
  // true it names the file to write, with false it receives the text.
  bool SaveReport(int, int format, const std::wstring& path, std::wstring& title) override {
    if (title.empty()) title = L"Tests";
    std::wstring target = path;
    return WriteListReport(m_model, title, L"row", target, format, true);
  }
  const RowModel& Model() const { return m_model; }

 private:
  RowModel m_model;
};

// Runs `act` on the dialog of type T as the user would fill it, then
// answers with `code` (the dialog is never really shown).
template <class T>
class Fill : public wxExpectModalBase<T, Fill<T>> {
 public:
  Fill(int code, std::function<void(T&)> act) : m_nCode(code), m_act(std::move(act)) {}

 protected:
  // Returning wxID_OK presses no button, so an action that wants its entries taken has to call
  // Accept itself before the code goes back.
  int OnInvoked(T* dialog) const override {
    m_act(*dialog);
    return m_nCode;
  }

 private:
  int m_nCode;
  std::function<void(T&)> m_act;
};
// For a dialog that needs only an answer and no filling in.
template <class T>
using Answer = wxExpectDismissableModal<T>;

// The current device, suite registry, suite shell and device name are shared by the whole process.
// SetUp points them at this test's image, and TearDown clears the three pointers while the image
// still exists.
class SaveFlowGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This name becomes the XML root element, the start of the HTML title and the label of the
    // chooser's root.
    Put("registry.reg",
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\Ident]\r\n\"Name\"=\"Pocket_PC\"\r\n");
    Put("device.json", "{}");
    // "fs" stands for the root of the device, so the device path \My Documents\old.txt is this
    // file. The tree has to be complete before DeviceImage::Open is called on the folder.
    Put("fs/My Documents/old.txt", "x");
    Put("fs/Windows/Start Menu/Programs/p.lnk", "1#x");
    Put("fs/Windows/coredll.dll", "x");
    // Put creates folders only for files, so the empty Temp folder is made by hand.
    std::filesystem::create_directories(m_dir.Path() / "fs/Temp");
    ce::ParseError error;
    m_image = ce::DeviceImage::Open(m_dir.Path(), &error);
    ASSERT_TRUE(m_image) << error.ToString();
    ce::SetCurrentDevice(m_image.get());
    SetSuiteRegistry(&m_image->GetRegistry());
    SetSuiteShell(&m_image->GetShell());
    SetDeviceName(ReadDeviceName(m_image->GetRegistry()));
    SetDefaultReportFileName(L"Dll.htm");
    m_frame = new wxFrame(nullptr, wxID_ANY, "host");
    m_pPage = std::make_unique<ListPage>();
    ASSERT_TRUE(m_pPage->Create(m_frame));
  }
  void TearDown() override {
    m_pPage.reset();  // its window goes before the frame holding it
    m_frame->Destroy();
    // m_image is a member and is destroyed only after TearDown, so the pointers are cleared before
    // what they point to goes away.
    SetSuiteShell(nullptr);
    SetSuiteRegistry(nullptr);
    ce::SetCurrentDevice(nullptr);
  }
  // Names are relative to the temporary folder, so a device file needs the "fs/" prefix that
  // DeviceFile adds by itself. Binary mode keeps "\r\n" as written, and the unnamed stream is
  // closed at the end of its statement, so the bytes are in the file when Put returns.
  void Put(const std::string& name, const std::string& bytes) {
    const auto path = m_dir.Path() / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string DeviceFile(const std::string& name) {
    std::string bytes;
    EXPECT_EQ(ce::ReadWholeFile(m_dir.Path() / "fs" / name, bytes), 0) << name;
    return bytes;
  }
  // The cast gives null both for a missing control and for one of another class. ASSERT leaves
  // only this helper, so the calling test goes on after the failure.
  static void SetText(CSaveReportDlg& d, int id, const wxString& text) {
    auto* box = dynamic_cast<wxTextCtrl*>(d.Control(id));
    ASSERT_NE(box, nullptr) << id;
    box->SetValue(text);
  }
  static wxString Text(CSaveReportDlg& d, int id) {
    auto* box = dynamic_cast<wxTextCtrl*>(d.Control(id));
    // ASSERT cannot be used in a function that returns a value, hence EXPECT and the empty string
    // for a missing box.
    EXPECT_NE(box, nullptr) << id;
    return box ? box->GetValue() : wxString();
  }
  static void ChooseType(CSaveReportDlg& d, int format) {
    auto* types = dynamic_cast<wxComboBox*>(d.Control(1029));
    ASSERT_NE(types, nullptr);
    // SetSelection sends no event, so the handler is called by hand. The format constant serves as
    // the list index, which ties the order of the types in the box to the values of the constants.
    types->SetSelection(format);
    d.OnTypeChanged();
  }

  // Members are destroyed in reverse order, so the image goes before the folder it was opened
  // from.
  TempFolder m_dir;
  std::unique_ptr<ce::DeviceImage> m_image;
  wxFrame* m_frame = nullptr;
  std::unique_ptr<ListPage> m_pPage;
};

TEST_F(SaveFlowGuiTest, DialogStartsFromDefaultsAndTypeSwitchRenames) {
  CSaveReportDlg dialog(nullptr);
  EXPECT_EQ(Text(dialog, 1027), "Dll.htm");
  EXPECT_EQ(Text(dialog, 1028), "\\My Documents");  // no "sp" yet
  EXPECT_TRUE(dialog.FolderChanged());
  // Only the extension follows the type: "Dll.htm" becomes "Dll.xml" and returns to "Dll.htm"
  // below. Controls 1030 and 1059 are disabled while XML is chosen.
  ChooseType(dialog, kReportXml);
  EXPECT_EQ(Text(dialog, 1027), "Dll.xml");
  EXPECT_FALSE(dialog.Control(1030)->IsEnabled());
  EXPECT_FALSE(dialog.Control(1059)->IsEnabled());
  ChooseType(dialog, kReportHtml);
  EXPECT_EQ(Text(dialog, 1027), "Dll.htm");
  EXPECT_TRUE(dialog.Control(1030)->IsEnabled());

  auto* folderBox = dynamic_cast<wxCheckBox*>(dialog.Control(1055));
  auto* browserBox = dynamic_cast<wxCheckBox*>(dialog.Control(1056));
  // SetValue on a check box sends no event either, so each change is followed by a call to
  // OnCheckBox. Ticking 1055 disables 1056, and clearing it enables 1056 again.
  folderBox->SetValue(true);
  dialog.OnCheckBox(1055);
  EXPECT_FALSE(browserBox->IsEnabled());
  folderBox->SetValue(false);
  dialog.OnCheckBox(1055);
  EXPECT_TRUE(browserBox->IsEnabled());

  // Installed before Accept, so that the error message is recorded and answered instead of waiting
  // for a user.
  RecordingSink sink;
  SetText(dialog, 1027, "");
  EXPECT_FALSE(dialog.Accept());
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].text, L"File name cannot be empty.");
  EXPECT_EQ(sink.shown[0].type, MB_OK | MB_ICONEXCLAMATION);
}

TEST_F(SaveFlowGuiTest, SaveWritesTheFileAndAsksBeforeReplacingIt) {
  RecordingSink sink;
  // One action serves all three runs below. The name is typed without an extension, yet the file
  // written is report.xml.
  auto fill = [](CSaveReportDlg& d) {
    SetText(d, 1027, "report");
    SetText(d, 1028, "\\Temp");
    ChooseType(d, kReportXml);
    ASSERT_TRUE(d.Accept());
  };
  { wxTEST_DIALOG(RunSaveFlow(*m_pPage, *FindModule(kDlls)), Fill<CSaveReportDlg>(wxID_OK, fill)); }
  // The file is compared with what the writer gives for the same table, and that result with a
  // literal, so a mistake shared by file and writer would still show. In the literal the euro
  // sign, U+20AC, is the reference &#8364;.
  const std::string expected =
      ReportFileBytes(ListReportText(m_pPage->Model(), L"Tests", L"row", kReportXml, true));
  EXPECT_EQ(DeviceFile("Temp/report.xml"), expected);
  EXPECT_EQ(expected,
            "<Pocket_PC>\r\n<row name=\"a&lt;b&gt;.dll\" size=\"1 KB\"/>\r\n"
            "<row name=\"&#8364;.dll\" size=\"\"/>\r\n</Pocket_PC>");
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(sink.shown[0].text, L"Save completed.");
  // The folder is kept for the next save.
  EXPECT_EQ(InitialReportFolder(&m_image->GetRegistry(), nullptr), L"\\Temp\\");

  // Again: the replace question comes up; "No" keeps the file as it is.
  Put("fs/Temp/report.xml", "keep me");
  // Filled in by the action below, because the confirm dialog no longer exists once RunSaveFlow
  // has returned.
  wxString asked;
  wxBitmap icon, painted;
  wxPoint existingAt, newAt;
  {
    // The expectations are met in the order given: the Save dialog first, then the replace
    // question. The macro reports a failure if one of them never comes up.
    wxTEST_DIALOG(RunSaveFlow(*m_pPage, *FindModule(kDlls)), Fill<CSaveReportDlg>(wxID_OK, fill),
                  Fill<CConfirmReplaceDlg>(wxID_CANCEL, [&](CConfirmReplaceDlg& d) {
                    asked = d.ControlText(1067);
                    icon = d.FileIcon();
                    const wxSize size = d.GetClientSize();
                    // The bitmap starts out white, so whatever is not white afterwards was drawn
                    // by PaintIcons. The device context ends with the action and releases the
                    // bitmap before it is converted to an image.
                    painted = wxBitmap(size.x, size.y);
                    wxMemoryDC dc(painted);
                    dc.SetBackground(*wxWHITE_BRUSH);
                    dc.Clear();
                    d.PaintIcons(dc);
                    // FindWindow needs the resource number translated by WxId, while Control and
                    // ControlText take it as it is.
                    existingAt = d.FindWindow(ui::WxId(1063))->GetPosition();
                    newAt = d.FindWindow(ui::WxId(1064))->GetPosition();
                  }));
  }
  EXPECT_EQ(asked, "A file named 'report.xml' already exists.");
  // The file's large icon at both placeholders' corners.
  const int large = ui::Scaled(32);
  ASSERT_TRUE(icon.IsOk());
  EXPECT_EQ(icon.GetSize(), wxSize(large, large));
  const wxImage image = painted.ConvertToImage();
  for (const wxPoint& at : {existingAt, newAt}) {
    EXPECT_GT(test::InkedPixels(image, wxRect(at, wxSize(large, large)), *wxWHITE), 0);
    // Looks at the right half alone. With a large size of 32 these are columns 18 to 31, which a
    // 16-pixel icon drawn at the corner would leave white.
    EXPECT_GT(test::InkedPixels(image, wxRect(at.x + large / 2 + 2, at.y, large / 2 - 2, large),
                                *wxWHITE),
              0);
  }
  EXPECT_EQ(DeviceFile("Temp/report.xml"), "keep me");
  // Still the one message of the first run: a declined replacement reports no completion.
  EXPECT_EQ(sink.shown.size(), 1u);

  {
    wxTEST_DIALOG(RunSaveFlow(*m_pPage, *FindModule(kDlls)), Fill<CSaveReportDlg>(wxID_OK, fill),
                  Answer<CConfirmReplaceDlg>(wxID_OK));
  }
  EXPECT_EQ(DeviceFile("Temp/report.xml"), expected);
}

TEST_F(SaveFlowGuiTest, CancelWritesNothingAndBrowserGetsTheFullPath) {
  { wxTEST_DIALOG(RunSaveFlow(*m_pPage, *FindModule(kDlls)), Answer<CSaveReportDlg>(wxID_CANCEL)); }
  // The default folder and name are where an accepted dialog would have written.
  EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "fs/My Documents/Dll.htm"));
  ce::RegKey key;
  m_image->GetRegistry().OpenKey(ce::RootKey::CurrentUser, kSettingsKeyPath, key);
  EXPECT_FALSE(m_image->GetRegistry().QueryRaw(key, L"sp"));  // Cancel keeps no folder

  RecordingSink sink;
  {
    // Name and folder are left alone, so the defaults decide the path: Dll.htm in \My Documents.
    wxTEST_DIALOG(RunSaveFlow(*m_pPage, *FindModule(kDlls)),
                  Fill<CSaveReportDlg>(wxID_OK, [](CSaveReportDlg& d) {
                    auto* browserBox = dynamic_cast<wxCheckBox*>(d.Control(1056));
                    ASSERT_NE(browserBox, nullptr);
                    browserBox->SetValue(true);
                    d.OnCheckBox(1056);
                    ASSERT_TRUE(d.Accept());
                  }));
  }
  const std::string html = DeviceFile("My Documents/Dll.htm");
  // "Tests" is the title ListPage puts in when it is given an empty one.
  EXPECT_NE(html.find("<title>Pocket_PC - Tests</title>"), std::string::npos);
  EXPECT_NE(html.find("<td>a&lt;b&gt;.dll</td>"), std::string::npos);
  // The image's shell records the launch, and the tree holds no iexplore.exe. The parameter is the
  // device path, unquoted in spite of its space.
  const auto requests = m_image->GetShell().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].file, L"\\windows\\iexplore.exe");
  EXPECT_EQ(requests[0].parameters, L"\\My Documents\\Dll.htm");
}

TEST_F(SaveFlowGuiTest, FolderChooserWalksTheDeviceFolders) {
  CFolderPickerDlg picker(nullptr);
  wxTreeCtrl* tree = picker.Tree();
  ASSERT_TRUE(tree);
  const wxTreeItemId root = tree->GetRootItem();
  EXPECT_EQ(tree->GetItemText(root), "Pocket_PC");
  std::vector<wxString> top;
  wxTreeItemIdValue cookie;
  wxTreeItemId windows;
  for (auto c = tree->GetFirstChild(root, cookie); c.IsOk(); c = tree->GetNextChild(root, cookie)) {
    top.push_back(tree->GetItemText(c));
    if (tree->GetItemText(c) == "Windows") windows = c;
  }
  EXPECT_EQ(top, (std::vector<wxString>{"My Documents", "Temp", "Windows"}));
  ASSERT_TRUE(windows.IsOk());
  // Windows counts as having children before FillItem is called here, which lets the tree offer to
  // expand it.
  EXPECT_TRUE(tree->ItemHasChildren(windows));
  picker.FillItem(windows);
  picker.FillItem(windows);  // a second expansion adds nothing
  // Start Menu alone: coredll.dll is a file and gets no item.
  ASSERT_EQ(tree->GetChildrenCount(windows, false), 1u);
  // Expanded folders show the open picture, collapsed ones the closed one,
  // selected or not; the root keeps the device.
  tree->Expand(windows);
  EXPECT_EQ(tree->GetItemImage(windows, wxTreeItemIcon_Normal), 1);
  EXPECT_EQ(tree->GetItemImage(windows, wxTreeItemIcon_Selected), 1);
  tree->Collapse(windows);
  EXPECT_EQ(tree->GetItemImage(windows, wxTreeItemIcon_Normal), 2);
  EXPECT_EQ(tree->GetItemImage(windows, wxTreeItemIcon_Selected), 2);
  tree->Collapse(root);
  EXPECT_EQ(tree->GetItemImage(root, wxTreeItemIcon_Normal), 0);
  EXPECT_EQ(tree->GetItemImage(root, wxTreeItemIcon_Selected), 0);
  tree->Expand(root);
  // Its pictures: the shared device, open folder and closed folder.
  const wxImageList* images = tree->GetImageList();
  ASSERT_TRUE(images);
  ASSERT_EQ(images->GetImageCount(), 3);
  // Positions in the shared list, in the order of the tree's own images 0, 1 and 2.
  const int shared[] = {4, 15, 16};
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(
        test::SamePixels(images->GetBitmap(i), ui::SharedSmallImages()->GetBitmap(shared[i])))
        << i;
  // If the two pictures were the same, the checks on open and closed folders would prove nothing
  // to the eye.
  EXPECT_FALSE(test::SamePixels(images->GetBitmap(1), images->GetBitmap(2)));

  const wxTreeItemId startMenu = tree->GetFirstChild(windows, cookie);
  // ItemPath has no closing backslash for a folder below the root, while Path has one after
  // Accept.
  EXPECT_EQ(picker.ItemPath(startMenu), L"\\Windows\\Start Menu");
  tree->SelectItem(startMenu);
  picker.Accept();
  EXPECT_EQ(picker.Path(), L"\\Windows\\Start Menu\\");

  // The Save dialog takes the chosen folder.
  CSaveReportDlg dialog(nullptr);
  {
    wxTEST_DIALOG(dialog.OnBrowse(), Fill<CFolderPickerDlg>(wxID_OK, [](CFolderPickerDlg& p) {
                    // The root is the edge case: its path is a single backslash and must not get a
                    // second one.
                    p.Tree()->SelectItem(p.Tree()->GetRootItem());
                    p.Accept();
                  }));
  }
  EXPECT_EQ(Text(dialog, 1028), "\\");
}

// The chooser is titled with its template's caption and opens at the folder
// it is given: that folder selected and expanded, the ones above it open,
// every folder with the folder pictures.
TEST_F(SaveFlowGuiTest, FolderChooserOpensAtTheFolderGiven) {
  struct Case {
    // `selected` is compared with ItemPath and `chosen` with Path, so they differ by the closing
    // backslash except at the root, where both are "\".
    std::wstring given, selected, chosen;
  };
  const Case cases[] = {
      {L"\\Windows\\Start Menu\\", L"\\Windows\\Start Menu", L"\\Windows\\Start Menu\\"},
      // as typed, any case
      {L"\\windows\\start menu", L"\\Windows\\Start Menu", L"\\Windows\\Start Menu\\"},
      // the deepest that exists
      {L"\\Windows\\No Such\\Folder", L"\\Windows", L"\\Windows\\"},
      {L"", L"\\", L"\\"},
      {L"\\", L"\\", L"\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    CFolderPickerDlg picker(m_frame, c.given);
    const DialogTemplate* t = FindDialogTemplate(169);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(picker.GetTitle(), wxString(t->caption));
    wxTreeCtrl* tree = picker.Tree();
    const wxTreeItemId selected = tree->GetSelection();
    ASSERT_TRUE(selected.IsOk());
    EXPECT_EQ(picker.ItemPath(selected), c.selected);
    // The parent of the root is an invalid item, which ends the climb.
    for (wxTreeItemId up = tree->GetItemParent(selected); up.IsOk(); up = tree->GetItemParent(up))
      EXPECT_TRUE(tree->IsExpanded(up));
    // A folder without subfolders has nothing to expand, so only one with children has to be open.
    if (tree->ItemHasChildren(selected)) {
      EXPECT_TRUE(tree->IsExpanded(selected));
    }
    // Folders show the folder pictures: open when expanded, closed if not.
    std::vector<wxTreeItemId> items{tree->GetRootItem()};
    // The list grows while it is walked, which visits the tree level by level. It goes by index
    // because push_back may move the elements. The root's own picture is not checked here, as it
    // shows the device.
    for (size_t i = 0; i < items.size(); ++i) {
      wxTreeItemIdValue cookie;
      for (auto k = tree->GetFirstChild(items[i], cookie); k.IsOk();
           k = tree->GetNextChild(items[i], cookie)) {
        items.push_back(k);
        EXPECT_EQ(tree->GetItemImage(k), tree->IsExpanded(k) ? 1 : 2) << tree->GetItemText(k);
      }
    }
    picker.Accept();
    EXPECT_EQ(picker.Path(), c.chosen);
  }
}

// "..." opens the chooser at the folder in the Save dialog and takes the
// folder it hands back.
TEST_F(SaveFlowGuiTest, BrowseStartsAtTheTypedFolder) {
  CSaveReportDlg dialog(m_frame);
  // The closing backslash is typed on purpose: the chooser still has to find the folder.
  SetText(dialog, 1028, "\\Windows\\Start Menu\\");
  std::wstring openedAt;
  {
    wxTEST_DIALOG(dialog.OnBrowse(), Fill<CFolderPickerDlg>(wxID_OK, [&](CFolderPickerDlg& p) {
                    openedAt = p.ItemPath(p.Tree()->GetSelection());
                    // Moves one level up, from Start Menu to Windows, so the folder handed back
                    // differs from the one typed.
                    p.Tree()->SelectItem(p.Tree()->GetItemParent(p.Tree()->GetSelection()));
                    p.Accept();
                  }));
  }
  EXPECT_EQ(openedAt, L"\\Windows\\Start Menu");
  EXPECT_EQ(Text(dialog, 1028), "\\Windows\\");
  ASSERT_TRUE(dialog.Accept());
  EXPECT_EQ(dialog.Choice().folder, L"\\Windows\\");
}

}  // namespace
}  // namespace korvane
