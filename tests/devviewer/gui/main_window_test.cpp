/*
 * Drives the viewer's main window and its properties dialog in process, over a sample registry.
 * The fixture replaces the message box and the properties dialog with recorders, so commands run
 * to their end without blocking, and tests read m_messages and m_opened afterwards. Input is made
 * by calling OnCommand or by handing built events to the window's handlers. The tree on screen is
 * compared as text with the model's own print and with the expected sample views.
 */
#include "devviewer/main_window.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include <functional>

#include "devviewer/about_dlg.h"
#include "devviewer/device_properties_dlg.h"
#include "devviewer/dialog_template.h"
#include "devviewer/framed_text.h"
#include "devviewer/quorra_strings.h"
#include "devviewer/wx_ids.h"
#include "platform/text.h"
#include "registry_fixture.h"
#include "wait_until.h"

namespace quorra {
namespace {

struct Message {
  wxString text;
  wxString caption;
};

// Gives each test a new window on its own copy of the sample registry, and empty records.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto reg = testing::SampleDrivers();
    // Taken before the registry moves into the window, which owns it from then on. Tests use this
    // pointer to change the registry behind the window's back.
    m_pReg = reg.get();
    m_pWindow = new CMainWindow(std::move(reg), {}, 1.0);
    // A real message box would wait for a user and hang the test.
    m_pWindow->SetMessageHandler([this](const wxString& text, const wxString& caption, long) {
      m_messages.push_back({text, caption});
    });
    m_pWindow->SetPropertiesRunner([this](unsigned n) { m_opened.push_back(n); });
    m_pWindow->Show();
  }
  void TearDown() override {
    // The exit test has already asked for the window's deletion; it must not be destroyed a second
    // time.
    if (!wxPendingDelete.Member(m_pWindow)) m_pWindow->Destroy();
    // Destroy only puts a top-level window on the pending list, and idle processing is what
    // deletes it.
    wxTheApp->ProcessIdle();
  }

  const DeviceTreeNode* Find(const std::wstring& text) const {
    // A std::function held by name, because a lambda cannot call itself directly. The search goes
    // depth first, returns the first node whose text matches exactly, and gives nullptr when none
    // does or the model has no root.
    std::function<const DeviceTreeNode*(const DeviceTreeNode&)> find =
        [&](const DeviceTreeNode& node) -> const DeviceTreeNode* {
      if (node.text == text) return &node;
      for (const auto& child : node.children)
        if (const DeviceTreeNode* found = find(*child)) return found;
      return nullptr;
    };
    const DeviceTreeNode* root = m_pWindow->Model().Root();
    return root ? find(*root) : nullptr;
  }

  void SelectAndOpen(const std::wstring& text) {
    const DeviceTreeNode* node = Find(text);
    // An ASSERT in a helper returns from the helper only, so the calling test goes on after a
    // failure here.
    ASSERT_NE(node, nullptr) << ce::WideToUtf8(text);
    ASSERT_TRUE(m_pWindow->SelectNode(node));
    m_pWindow->OnCommand(cmd::kProperties);
  }

  bool Checked(int command) const {
    return m_pWindow->ViewMenu()->IsChecked(WxIdForCommand(command));
  }

  ce::Registry* m_pReg = nullptr;
  CMainWindow* m_pWindow = nullptr;
  std::vector<Message> m_messages;
  std::vector<unsigned> m_opened;
};

TEST_F(MainWindowTest, ScreenShowsTheSameTreeAsPrintInEveryView) {
  EXPECT_EQ(m_pWindow->GetTitle(), "Vell Device Manager");
  EXPECT_EQ(m_pWindow->GetViewMode(), DeviceViewMode::ByType);
  EXPECT_TRUE(Checked(cmd::kByType));
  EXPECT_EQ(m_pWindow->PrintControl(), testing::kSampleTypeView);

  // The starting view comes last, so that going back to it is tested as well as leaving it.
  const std::pair<int, const char*> views[] = {{cmd::kByConnection, testing::kSampleConnectionView},
                                               {cmd::kResources, testing::kSampleResourcesView},
                                               {cmd::kByType, testing::kSampleTypeView}};
  for (const auto& [command, expected] : views) {
    m_pWindow->OnCommand(command);
    EXPECT_TRUE(Checked(command));
    // Two comparisons: the control against the model shows that the screen was filled faithfully,
    // and the next one shows that the model itself is right.
    EXPECT_EQ(m_pWindow->PrintControl(), m_pWindow->Model().Print());
    EXPECT_EQ(m_pWindow->PrintControl(), expected);
  }
  wxTreeCtrl* tree = m_pWindow->Tree();
  wxTreeItemId root = tree->GetRootItem();
  // After a change of view the root is open and selected.
  EXPECT_TRUE(tree->IsExpanded(root));
  EXPECT_EQ(tree->GetSelection(), root);
}

TEST_F(MainWindowTest, RefreshRebuildsTheCurrentView) {
  m_pWindow->OnCommand(cmd::kResources);
  // Written directly to the registry, so the window cannot show it before the refresh.
  testing::AddDriver(*m_pReg, L"08", L"SIP1:", L"Drivers\\SIP", L"SIP");
  m_pWindow->OnCommand(cmd::kRefresh);
  EXPECT_EQ(m_pWindow->GetViewMode(), DeviceViewMode::Resources);
  EXPECT_TRUE(Checked(cmd::kResources));
  std::string screen = m_pWindow->PrintControl();
  // The data number 8 comes from the Active subkey name "08".
  EXPECT_NE(screen.find("    08  Standard Input Panel (SIP1:) [image 5, data 8]\n"),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen, m_pWindow->Model().Print());
}

TEST_F(MainWindowTest, PropertiesOpenDevicesAndRefuseTheRest) {
  SelectAndOpen(L"Serial Port (COM1:)");
  EXPECT_EQ(m_opened, std::vector<unsigned>{1});
  // Group nodes and the root are no devices: the command does nothing for them, not even a
  // message.
  SelectAndOpen(L"Modems");
  SelectAndOpen(L"Pocket_PC");
  EXPECT_EQ(m_opened.size(), 1u);
  EXPECT_TRUE(m_messages.empty());

  // These two are devices in the tree but have no properties to show, so each gives the message
  // and opens nothing.
  SelectAndOpen(L"Pocket Modem");
  SelectAndOpen(L"Network Adapter (NDS1:)");
  ASSERT_EQ(m_messages.size(), 2u);
  for (const Message& m : m_messages) {
    EXPECT_EQ(m.text, "This application is not able to display properties for this device yet.");
    EXPECT_EQ(m.caption, "Error");
  }
  EXPECT_EQ(m_opened.size(), 1u);
}

TEST_F(MainWindowTest, DoubleTapOpensProperties) {
  m_pWindow->OnCommand(cmd::kResources);
  // In this view the text starts with the resource number, here 1. The properties must still open
  // by the device's own number, 5, as checked below.
  const DeviceTreeNode* disk = Find(L"1  Standard Disk Drive (DSK1:)");
  ASSERT_TRUE(m_pWindow->SelectNode(disk));
  wxTreeEvent tap(wxEVT_TREE_ITEM_ACTIVATED, m_pWindow->Tree(), m_pWindow->Tree()->GetSelection());
  m_pWindow->Tree()->GetEventHandler()->ProcessEvent(tap);
  EXPECT_EQ(m_opened, std::vector<unsigned>{5});
}

// The tree's item under a node of the model.
wxTreeItemId ItemOf(CMainWindow& window, const DeviceTreeNode* node) {
  // Finding the item works by selecting it, so a call moves the tree's selection. An invalid item
  // comes back when the node is missing or cannot be selected.
  if (!node || !window.SelectNode(node)) return {};
  return window.Tree()->GetSelection();
}

// A right click and a tap-and-hold (the pen held still on an item) open the
// same menu: a device's Properties; grouping nodes have none.
TEST_F(MainWindowTest, TapAndHoldOpensTheRightClickMenu) {
  std::vector<wxString> offered;
  // Stands in for the popup: it records the labels offered and answers as if Properties had been
  // chosen.
  m_pWindow->SetMenuRunner([&](wxMenu& menu, const wxPoint&) {
    for (const wxMenuItem* item : menu.GetMenuItems()) offered.push_back(item->GetItemLabelText());
    return WxIdForCommand(cmd::kProperties);
  });
  wxTreeCtrl* tree = m_pWindow->Tree();
  const wxTreeItemId serial = ItemOf(*m_pWindow, Find(L"Serial Port (COM1:)"));
  ASSERT_TRUE(serial.IsOk());
  // Puts the selection back on the root, so that the check after the hold proves the hold itself
  // selected the item.
  ASSERT_TRUE(m_pWindow->SelectNode(m_pWindow->Model().Root()));
  wxTheApp->Yield(true);
  wxRect rect;
  ASSERT_TRUE(tree->GetBoundingRect(serial, rect, true));
  // Just inside the left edge of the label and halfway down it; the true above asks for the
  // label's rectangle and not the whole row's.
  const wxPoint at = rect.GetPosition() + wxPoint(2, rect.height / 2);

  wxMouseEvent down(wxEVT_LEFT_DOWN);
  down.SetPosition(at);
  down.SetLeftDown(true);
  down.SetEventObject(tree);
  tree->GetEventHandler()->ProcessEvent(down);
  // No release is sent while waiting, so the press counts as held. The loop has to keep events
  // moving, or the menu would never get its chance to open.
  ASSERT_TRUE(kvtest::WaitUntil([&] {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    return !offered.empty();
  }));
  wxMouseEvent up(wxEVT_LEFT_UP);
  up.SetPosition(at);
  tree->GetEventHandler()->ProcessEvent(up);
  // Exactly one label also shows that the menu opened once and not again on release.
  EXPECT_EQ(offered, std::vector<wxString>{"Properties"});
  EXPECT_EQ(tree->GetSelection(), serial);
  EXPECT_EQ(m_opened, std::vector<unsigned>{1});

  // The right click on it does the same; on a group it offers nothing.
  wxTreeEvent rightClick(wxEVT_TREE_ITEM_MENU, tree, serial);
  tree->GetEventHandler()->ProcessEvent(rightClick);
  // The second 1 is from the right click; the first is from the hold.
  EXPECT_EQ(m_opened, (std::vector<unsigned>{1, 1}));
  // Emptied first, so that anything recorded after this comes from the group's menu.
  offered.clear();
  wxTreeEvent onGroup(wxEVT_TREE_ITEM_MENU, tree, ItemOf(*m_pWindow, Find(L"Ports (COM)")));
  tree->GetEventHandler()->ProcessEvent(onGroup);
  EXPECT_TRUE(offered.empty());
}

TEST_F(MainWindowTest, MenuEventsReachTheirCommands) {
  wxCommandEvent connection(wxEVT_MENU, WxIdForCommand(cmd::kByConnection));
  // Goes through the window's event table, unlike the tests that call OnCommand directly.
  m_pWindow->ProcessWindowEvent(connection);
  EXPECT_EQ(m_pWindow->GetViewMode(), DeviceViewMode::ByConnection);

  // The band's picture buttons send the same commands.
  ASSERT_TRUE(m_pWindow->SelectNode(Find(L"Hayes Modem (COM2:)")));
  wxCommandEvent properties(wxEVT_BUTTON, WxIdForCommand(cmd::kProperties));
  m_pWindow->ProcessWindowEvent(properties);
  EXPECT_EQ(m_opened, std::vector<unsigned>{2});

  wxCommandEvent help(wxEVT_MENU, kWxIdHelp);
  m_pWindow->ProcessWindowEvent(help);
  // The help request is recorded with its program and topic, and the user also gets a message that
  // names both.
  ASSERT_EQ(m_pWindow->Help().Requests().size(), 1u);
  EXPECT_EQ(m_pWindow->Help().Requests()[0].program, L"peghelp.exe");
  EXPECT_EQ(m_pWindow->Help().Requests()[0].topic, L"file:quorra.htm#MAIN_CONTENTS");
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_NE(m_messages[0].text.Find("peghelp.exe"), wxNOT_FOUND) << m_messages[0].text;
  EXPECT_NE(m_messages[0].text.Find("file:quorra.htm#MAIN_CONTENTS"), wxNOT_FOUND);

  wxCommandEvent exit(wxEVT_MENU, WxIdForCommand(cmd::kExit));
  m_pWindow->ProcessWindowEvent(exit);
  // Closing defers the deletion, so the pointer may still be compared here, and TearDown skips its
  // own Destroy.
  EXPECT_TRUE(wxPendingDelete.Member(m_pWindow));
}

TEST_F(MainWindowTest, AboutAndPropertiesRunTheirDialogs) {
  // The macro answers the modal dialog for the test, and fails if a dialog of another type appears
  // or none at all.
  wxTEST_DIALOG(m_pWindow->OnCommand(cmd::kAbout), wxExpectDismissableModal<CAboutDlg>(wxID_OK));
  m_pWindow->SetPropertiesRunner(nullptr);
  // Back to the window's own dialog.
  auto reg = testing::SampleDrivers();
  // A second window that never had a recorder set, so Properties opens the real dialog.
  auto* window = new CMainWindow(std::move(reg), {}, 1.0);
  const DeviceTreeNode* root = window->Model().Root();
  ASSERT_NE(root, nullptr);
  const DeviceTreeNode* serial = nullptr;
  // The first child of the ports group serves as the device to open.
  for (const auto& group : root->children)
    if (group->text == L"Ports (COM)") serial = group->children.front().get();
  ASSERT_NE(serial, nullptr);
  window->SelectNode(serial);
  wxTEST_DIALOG(window->OnCommand(cmd::kProperties),
                wxExpectDismissableModal<CDevicePropertiesDlg>(wxID_OK));
  // TearDown looks after m_pWindow only.
  window->Destroy();
}

wxString ListRow(wxWindow* control, long row) {
  // Joins the first two columns, so that one comparison covers a row, as in "Socket|1". The cast
  // is unchecked: the control has to be a list.
  auto* list = static_cast<wxListCtrl*>(control);
  return list->GetItemText(row, 0) + "|" + list->GetItemText(row, 1);
}

// The Plug and Play ID box paints a dark one-pixel frame around a light
// inside, with its text in it.
void ExpectFramed(wxWindow* control) {
  auto* framed = dynamic_cast<CFramedText*>(control);
  ASSERT_TRUE(framed);
  const wxSize size = framed->GetClientSize();
  wxBitmap bmp(size.x, size.y);
  {
    wxMemoryDC dc(bmp);
    // Red is not dark by the test below, as its red part is 255, so a border the control fails to
    // paint is caught.
    dc.SetBackground(*wxRED_BRUSH);
    dc.Clear();
    // The block ends the DC before the bitmap is converted, since a bitmap has to be out of its DC
    // for that.
    framed->PaintTo(dc);
  }
  const wxImage image = bmp.ConvertToImage();
  auto dark = [&](int x, int y) {
    return image.GetRed(x, y) < 100 && image.GetGreen(x, y) < 100 && image.GetBlue(x, y) < 100;
  };
  // The middle of each of the four sides.
  for (const wxPoint& p : {wxPoint(0, size.y / 2), wxPoint(size.x - 1, size.y / 2),
                           wxPoint(size.x / 2, 0), wxPoint(size.x / 2, size.y - 1)})
    EXPECT_TRUE(dark(p.x, p.y)) << p.x << "," << p.y;
  // One pixel in from two opposite corners, which a frame thicker than one pixel would darken.
  EXPECT_FALSE(dark(1, 1));
  EXPECT_FALSE(dark(size.x - 2, size.y - 2));
  // Counts dark pixels inside the frame only; the loops leave out the outermost row and column on
  // each side.
  int inked = 0;
  for (int y = 1; y < size.y - 1; ++y)
    for (int x = 1; x < size.x - 1; ++x) inked += dark(x, y);
  EXPECT_GT(inked, 5);  // the text
}

TEST(DevicePropertiesDlg, ShowsTheDeviceWithoutOverlapOrClipping) {
  auto reg = testing::SampleDrivers();
  // These three values each make a row in the driver files list, and PnpId below fills the framed
  // box.
  testing::SetText(*reg, L"Drivers\\PCMCIA\\ATADisk", L"Dll", L"atadisk.dll");
  testing::SetText(*reg, L"Drivers\\PCMCIA\\ATADisk", L"FSD", L"fatfsd.dll");
  testing::SetText(*reg, L"Drivers\\PCMCIA\\ATADisk", L"Tsp", L"none.dll");
  testing::SetText(*reg, L"Drivers\\Active\\05", L"PnpId", L"SanDisk-CF");
  for (double scale : {1.0, 2.0}) {
    // Starts at zero for each scale, so the count of one below belongs to this dialog alone.
    int helps = 0;
    auto* dlg =
        new CDevicePropertiesDlg(nullptr, LoadDeviceProperties(*reg, 5), scale, [&] { ++helps; });
    EXPECT_EQ(dlg->GetTitle(), "Device Properties");
    EXPECT_EQ(static_cast<wxStaticText*>(dlg->Control(ctl::kLabel))->GetLabel(),
              "Standard Disk Drive (DSK1:)");
    EXPECT_EQ(static_cast<wxStaticText*>(dlg->Control(ctl::kType))->GetLabel(), "Disk Drives");
    EXPECT_EQ(static_cast<wxStaticText*>(dlg->Control(ctl::kRegistry))->GetLabel(),
              "Drivers\\PCMCIA\\ATADisk");
    EXPECT_EQ(dlg->Control(ctl::kPnpId)->GetLabel(), "SanDisk-CF");
    ExpectFramed(dlg->Control(ctl::kPnpId));
    EXPECT_EQ(dlg->IconId(), 119);
    wxWindow* files = dlg->Control(ctl::kDriverFiles);
    ASSERT_EQ(static_cast<wxListCtrl*>(files)->GetItemCount(), 3);
    EXPECT_EQ(ListRow(files, 0), "Device Driver|atadisk.dll");
    EXPECT_EQ(ListRow(files, 2), "TSP driver|none.dll");
    wxWindow* resources = dlg->Control(ctl::kResources);
    ASSERT_EQ(static_cast<wxListCtrl*>(resources)->GetItemCount(), 2);
    EXPECT_EQ(ListRow(resources, 0), "Device ID|05");
    EXPECT_EQ(ListRow(resources, 1), "Socket|1");

    // Every control, the unnamed labels too, fits the dialog and keeps clear
    // of the others even where GTK wants more height than the template.
    wxSize client = dlg->GetClientSize();
    std::vector<wxRect> rects;
    for (wxWindow* child : dlg->GetChildren()) rects.push_back(child->GetRect());
    // Each pair is compared once, as j starts after i.
    for (std::size_t i = 0; i < rects.size(); ++i) {
      EXPECT_TRUE(wxRect(client).Contains(rects[i])) << "scale " << scale << " control " << i;
      for (std::size_t j = i + 1; j < rects.size(); ++j)
        EXPECT_FALSE(rects[i].Intersects(rects[j])) << "scale " << scale << " " << i << "/" << j;
    }
    for (wxWindow* child : dlg->GetChildren()) {
      if (auto* text = dynamic_cast<wxStaticText*>(child)) {
        // A label narrower than its best size would have its text cut off.
        EXPECT_GE(text->GetSize().x, text->GetBestSize().x) << text->GetLabel();
      }
    }

    for (wxWindow* control : {files, resources}) {
      auto* list = static_cast<wxListCtrl*>(control);
      wxRect last;
      ASSERT_TRUE(list->GetItemRect(list->GetItemCount() - 1, last));
      // The last row has to end within the list's visible height, so that no row needs scrolling
      // to.
      EXPECT_LE(last.GetBottom(), list->GetClientSize().y) << "scale " << scale;
    }

    // The dialog passes help on to the callback it was built with.
    wxCommandEvent help(wxEVT_MENU, kWxIdHelp);
    dlg->ProcessWindowEvent(help);
    EXPECT_EQ(helps, 1);
    dlg->Destroy();
  }
  // Both dialogs are only marked for deletion in the loop; this deletes them before the test ends.
  wxTheApp->ProcessIdle();
}

}  // namespace
}  // namespace quorra
