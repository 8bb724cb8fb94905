// The Device Manager page in the real frame on the sample handheld: the
// tree, the Properties command, refreshes, the Device Properties window and
// the report.
#include "modules/hardware/devmanager_page.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/testing.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <functional>

#include "../xml_check.h"
#include "common/module_ids.h"
#include "framework/link_label_ctrl.h"
#include "hardware_gui.h"
#include "modules/hardware/device_prop_page.h"
#include "modules/hardware/device_properties_dlg.h"
#include "platform/atomic_file.h"
#include "platform/device_image.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "report/report_writer.h"
#include "resources/command_ids.h"
#include "ui/shared_resources.h"

namespace korvane::test {
namespace {

using Texts = std::vector<std::wstring>;

// Runs `steps` on the Device Properties window while it is shown modally.
class InspectProperties : public wxExpectModalBase<CDevicePropertiesDlg, InspectProperties> {
 public:
  // Tests hand in their checks as a callable. OnInvoked is const, which still allows the call
  // because std::function's call operator is const too.
  explicit InspectProperties(std::function<void(CDevicePropertiesDlg&)> steps)
      : m_steps(std::move(steps)) {}

 protected:
  // The returned id becomes the result of ShowModal, so the code that opened the window carries on
  // at once. The steps use the dialog's page, so its controls must already exist when ShowModal is
  // called.
  int OnInvoked(CDevicePropertiesDlg* dialog) const override {
    m_steps(*dialog);
    return wxID_CANCEL;
  }

 private:
  std::function<void(CDevicePropertiesDlg&)> m_steps;
};

// Finds tree items by their texts instead of by position, so a test names a device as the user
// sees it. Open comes first in each test; the item helpers then walk the live tree, and what they
// return is good only until the tree is built again.
class DeviceManagerPageTest : public HardwareFrameTest {
 protected:
  // Gives null when the module's page is not a CDeviceManagerPage, so each test asserts on the
  // result before using it. The pump runs the work that showing the page has queued, before the
  // tree is read.
  CDeviceManagerPage* Open() {
    m_host->ShowModule(kDeviceManager);
    Pump();
    return dynamic_cast<CDeviceManagerPage*>(m_host->PageOf(kDeviceManager));
  }

  // Looks at direct children only and compares the whole text. The first match wins among equal
  // texts, and an invalid id means there is none.
  static wxTreeItemId Child(wxTreeCtrl* tree, const wxTreeItemId& parent,
                            const std::wstring& text) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk();
         item = tree->GetNextChild(parent, cookie)) {
      if (tree->GetItemText(item).ToStdWstring() == text) return item;
    }
    return {};
  }

  // The item at a path of texts below the root.
  static wxTreeItemId Item(CDeviceManagerPage& page, const Texts& path) {
    // An empty path gives the root itself.
    wxTreeItemId item = page.Tree()->GetRootItem();
    for (const std::wstring& text : path) {
      // A step that was not found ends the walk here, as the toolkit's child lookup needs a valid
      // parent. The caller gets the invalid id and tests it with IsOk.
      if (!item.IsOk()) break;
      item = Child(page.Tree(), item, text);
    }
    return item;
  }

  // Direct children in tree order, so a comparison of two lists also checks the order.
  static Texts ChildTexts(wxTreeCtrl* tree, const wxTreeItemId& parent) {
    Texts texts;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk();
         item = tree->GetNextChild(parent, cookie))
      texts.push_back(tree->GetItemText(item).ToStdWstring());
    return texts;
  }

  // The assertion leaves only this helper, not the test that called it. The path must not be
  // empty, as the failure message reads its last text.
  void Select(CDeviceManagerPage& page, const Texts& path) {
    const wxTreeItemId item = Item(page, path);
    ASSERT_TRUE(item.IsOk()) << ce::WideToUtf8(path.back());
    page.Tree()->SelectItem(item);
    Pump();
  }

  // Null stands both for an item without a node and for a node without a record. Tests that pass
  // the result straight to a window notice it there, since a window without a record has neither
  // tabs nor page.
  const DeviceRecord* RecordAt(CDeviceManagerPage& page, const Texts& path) {
    const DeviceNode* node = page.NodeOf(Item(page, path));
    return node ? node->record : nullptr;
  }

  // Reads from this test's own copy of the image: "My Documents/dm.xml" is fs/My Documents/dm.xml
  // below it. EXPECT is used because gtest's ASSERT macros cannot leave a function that returns a
  // value.
  std::string ImageFile(const std::string& relative) const {
    std::string bytes;
    EXPECT_EQ(ce::ReadWholeFile(ImagePath("fs/" + relative), bytes), 0) << relative;
    return bytes;
  }
};

// Paths in the sample's tree, the class first and then the device, spelled exactly as the items
// are.
const Texts kSerialCable = {L"Ports", L"Serial Cable (COM1)"};
const Texts kEthernetCard = {L"Network Adapters", L"Fabrikam-EtherCF-10BaseT-6C1A (NDS2)"};
// The tree says "Other Device" here, while the properties window labels the same record "Other
// Devices (CAM1)".
const Texts kCameraSleeve = {L"Other Devices", L"Other Device (CAM1)"};
// A leaf without a record: Properties is enabled for it but can only show the message box.
const Texts kHayesModem = {L"Modems", L"Hayes Compatible on COM1:"};

TEST_F(DeviceManagerPageTest, OpensWithTheTreeOfItsDevices) {
  CDeviceManagerPage* page = Open();
  ASSERT_NE(page, nullptr);
  // Rebuilt each time it is shown.
  EXPECT_FALSE(page->IsLoaded());
  wxTreeCtrl* tree = page->Tree();
  const wxTreeItemId root = tree->GetRootItem();
  ASSERT_TRUE(root.IsOk());
  EXPECT_EQ(tree->GetItemText(root).ToStdWstring(), DeviceName());
  EXPECT_TRUE(tree->IsExpanded(root));
  EXPECT_EQ(tree->GetItemImage(root), kImageHandheld);
  const DeviceTree& devices = page->Devices();
  Texts classes;
  // The class level is compared as a list of names first, so a mismatch prints both lists before
  // the walk below goes into detail.
  for (const auto& node : devices.root.children) classes.push_back(node->text);
  EXPECT_EQ(ChildTexts(tree, root), classes);
  // Every node of the model is an item with its text, image and node.
  std::function<void(const wxTreeItemId&, const DeviceNode&)> same = [&](const wxTreeItemId& item,
                                                                         const DeviceNode& node) {
    EXPECT_EQ(tree->GetItemText(item).ToStdWstring(), node.text);
    EXPECT_EQ(tree->GetItemImage(item), node.image);
    EXPECT_EQ(tree->GetItemImage(item, wxTreeItemIcon_Selected), node.image);
    // Compares addresses, not contents: an item must lead to the node inside the page's own model,
    // not to an equal copy.
    EXPECT_EQ(page->NodeOf(item), &node);
    // Counts direct children only. With unequal counts the loop below would run on to an invalid
    // child and hand it to the next call, so the assertion ends this level first.
    ASSERT_EQ(tree->GetChildrenCount(item, false), node.children.size());
    wxTreeItemIdValue cookie;
    wxTreeItemId child = tree->GetFirstChild(item, cookie);
    for (const auto& childNode : node.children) {
      same(child, *childNode);
      child = tree->GetNextChild(item, cookie);
    }
  };
  same(root, devices.root);
  EXPECT_EQ(tree->GetImageList()->GetImageCount(), kDeviceTreeImageCount);
  EXPECT_EQ(page->CountText(), DeviceCountText(devices.deviceCount));
  EXPECT_EQ(DefaultReportFileName(), L"devmanager.htm");
  EXPECT_TRUE(m_frame->Toolbar().IsVisible(cmd::kProperties));
  // The root is the selected item after opening and it has children, so the button is there but
  // disabled.
  EXPECT_FALSE(m_frame->Toolbar().IsEnabled(cmd::kProperties));
  EXPECT_TRUE(m_frame->Toolbar().IsVisible(cmd::kSave));
}

TEST_F(DeviceManagerPageTest, PropertiesOnlyForItemsWithoutChildren) {
  CDeviceManagerPage* page = Open();
  ASSERT_NE(page, nullptr);
  Select(*page, kSerialCable);
  EXPECT_TRUE(m_frame->Toolbar().IsEnabled(cmd::kProperties));
  Select(*page, {L"Ports"});
  EXPECT_FALSE(m_frame->Toolbar().IsEnabled(cmd::kProperties));
  // Neither a class node nor an external modem carries a record.
  page->ShowProperties();
  Select(*page, kHayesModem);
  EXPECT_TRUE(m_frame->Toolbar().IsEnabled(cmd::kProperties));
  page->ShowProperties();
  page->OnContextCommand(CDeviceManagerPage::kMenuProperties);
  // One box for the class node, shown by the direct call that passes by the disabled button, and
  // two for the modem, by ShowProperties and by the menu command.
  ASSERT_EQ(m_boxes.shown.size(), 3u);
  for (const auto& [caption, text] : m_boxes.shown) {
    EXPECT_EQ(caption, L"Korvane");
    EXPECT_EQ(text, L"No information available.");
  }
  EXPECT_EQ(m_boxes.types[0], MB_ICONINFORMATION);
  // A double tap on a class node opens nothing (an unexpected window fails).
  Select(*page, {L"Ports"});
  // Unlike the direct ShowProperties call above, the double tap and the menu command do nothing on
  // an item with children, so the count stays at three.
  page->OnDoubleTap();
  page->OnContextCommand(CDeviceManagerPage::kMenuProperties);
  EXPECT_EQ(m_boxes.shown.size(), 3u);
}

TEST_F(DeviceManagerPageTest, RefreshKeepsExpandedClassesAndReadsTheDriversAgain) {
  CDeviceManagerPage* page = Open();
  ASSERT_NE(page, nullptr);
  page->Tree()->Expand(Item(*page, {L"Ports"}));
  // A group inside a class, opened to show below that expansion is not kept at this depth.
  page->Tree()->Expand(Item(*page, {L"Audio Devices", L"Audio Compression Codecs"}));
  // A copy of the number, since the refresh replaces what Devices() reports.
  const int before = page->Devices().deviceCount;

  ce::Registry& reg = m_suite->Registry();
  ce::RegKey active, driver;
  // A loaded driver takes two keys: the entry under Active names the device and points with "Key"
  // to the driver's own key, which holds the prefix and the friendly name. Together they give "USB
  // Cradle (COM9)", the active name losing its colon.
  ASSERT_EQ(reg.CreateKey(ce::RootKey::LocalMachine, L"Drivers\\Active\\90", active),
            ce::ERROR_SUCCESS);
  reg.SetString(active, L"Key", L"Drivers\\USB\\Cradle");
  reg.SetString(active, L"Name", L"COM9:");
  ASSERT_EQ(reg.CreateKey(ce::RootKey::LocalMachine, L"Drivers\\USB\\Cradle", driver),
            ce::ERROR_SUCCESS);
  reg.SetString(driver, L"Prefix", L"COM");
  reg.SetString(driver, L"FriendlyName", L"USB Cradle");

  m_host->HandleCommand(cmd::kRefresh);
  Pump();
  EXPECT_EQ(page->Devices().deviceCount, before + 1);
  EXPECT_EQ(page->CountText(), DeviceCountText(before + 1));
  // Looked up again, because a changed set of drivers means new items and ids taken before the
  // refresh may be dead.
  const wxTreeItemId ports = Item(*page, {L"Ports"});
  EXPECT_TRUE(page->Tree()->IsExpanded(ports));
  EXPECT_TRUE(Child(page->Tree(), ports, L"USB Cradle (COM9)").IsOk());
  EXPECT_FALSE(page->Tree()->IsExpanded(Item(*page, {L"Modems"})));
  // Only the classes keep their state.
  EXPECT_FALSE(
      page->Tree()->IsExpanded(Item(*page, {L"Audio Devices", L"Audio Compression Codecs"})));

  // Back from the launcher the tree is built again, expansion kept.
  ASSERT_EQ(reg.OpenKey(ce::RootKey::LocalMachine, L"Drivers\\Active", active), ce::ERROR_SUCCESS);
  // Only the Active entry goes and the driver's own key stays, so the device must vanish from the
  // tree because it is no longer active.
  ASSERT_EQ(reg.DeleteKey(active, L"90"), ce::ERROR_SUCCESS);
  m_host->ShowLauncher();
  Pump();
  // The host hands back the same page object, which is how the expanded classes can outlast the
  // visit to the launcher.
  EXPECT_EQ(Open(), page);
  EXPECT_EQ(page->Devices().deviceCount, before);
  EXPECT_TRUE(page->Tree()->IsExpanded(Item(*page, {L"Ports"})));
  EXPECT_FALSE(Item(*page, {L"Ports", L"USB Cradle (COM9)"}).IsOk());
}

// With the drivers as they were, a refresh keeps the items (nothing to
// measure or paint again), and they show the records just read.
TEST_F(DeviceManagerPageTest, RefreshOfTheSameDriversKeepsTheItemsWithTheNewRecords) {
  CDeviceManagerPage* page = Open();
  ASSERT_NE(page, nullptr);
  wxTreeCtrl* tree = page->Tree();
  const wxTreeItemId root = tree->GetRootItem();
  // A precondition of the case: items are kept only while the root is selected. The last part of
  // the test selects a device and gets a rebuilt tree.
  ASSERT_EQ(tree->GetSelection(), root);
  tree->Expand(Item(*page, {L"Ports"}));
  const wxTreeItemId port = tree->GetLastChild(Item(*page, {L"Ports"}));
  ASSERT_TRUE(port.IsOk());

  m_host->HandleCommand(cmd::kRefresh);
  Pump();
  // Equal ids mean the very same item, not merely one with the same text.
  EXPECT_EQ(tree->GetLastChild(Item(*page, {L"Ports"})), port);
  EXPECT_TRUE(tree->IsExpanded(Item(*page, {L"Ports"})));
  EXPECT_EQ(page->NodeOf(root), &page->Devices().root);
  const DeviceNode* node = page->NodeOf(port);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->text, tree->GetItemText(port).ToStdWstring());
  // The kept item must point to a record the page owns now. One from before the refresh would be
  // missing from this list.
  const auto& records = page->Devices().records;
  EXPECT_TRUE(std::any_of(records.begin(), records.end(),
                          [&](const auto& record) { return record.get() == node->record; }));

  // A device selected: the tree is built again, the root selected as before.
  tree->SelectItem(port);
  m_host->HandleCommand(cmd::kRefresh);
  Pump();
  // From here on `port` belongs to the old tree and must not be used; the items are looked up
  // afresh.
  EXPECT_EQ(tree->GetSelection(), tree->GetRootItem());
  EXPECT_TRUE(tree->IsExpanded(Item(*page, {L"Ports"})));
}

TEST_F(DeviceManagerPageTest, PropertiesWindowShowsDriverFilesThenResources) {
  CDeviceManagerPage* page = Open();
  ASSERT_NE(page, nullptr);
  const DeviceRecord* record = RecordAt(*page, kSerialCable);
  ASSERT_NE(record, nullptr);
  // Set up directly and never shown, so the controls can be read without a modal loop. The window
  // lives on the stack and is gone before TearDown closes its parent frame.
  CDevicePropertiesDlg dialog(page->GetWindow(), record);
  dialog.SetUpDialog();
  EXPECT_EQ(dialog.GetTitle(), "Device Properties");
  ASSERT_NE(dialog.Tabs(), nullptr);
  ASSERT_EQ(dialog.Tabs()->GetPageCount(), 2u);
  EXPECT_EQ(dialog.Tabs()->GetPageText(0), "General");
  EXPECT_EQ(dialog.Tabs()->GetPageText(1), "Resources");
  CDevicePropPage* prop = dialog.Page();
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(prop->ControlText(CDevicePropPage::kLabelId), L"Serial Cable (COM1)");
  EXPECT_EQ(prop->ControlText(CDevicePropPage::kClassId), L"Serial Ports");
  EXPECT_EQ(prop->ControlText(CDevicePropPage::kKeyId), L"Drivers\\BuiltIn\\Serial");
  EXPECT_TRUE(prop->HasIcon());
  wxListCtrl* list = prop->List();
  ASSERT_EQ(list->GetItemCount(), 1);
  EXPECT_EQ(list->GetItemText(0, 0), "Device Driver");
  EXPECT_EQ(list->GetItemText(0, 1), "serial.dll");
  wxListItem column;
  // The mask tells the list which fields to fill in; without it GetColumn would leave the text
  // unset.
  column.SetMask(wxLIST_MASK_TEXT);
  list->GetColumn(1, column);
  EXPECT_EQ(column.GetText(), "Name");
  // No PnP ID: its lines go and the list grows into their place.
  EXPECT_FALSE(prop->Control(CDevicePropPage::kPnpCaptionId)->IsShown());
  EXPECT_FALSE(prop->Control(CDevicePropPage::kPnpId)->IsShown());
  EXPECT_EQ(list->GetSize().y, ui::Scaled(CDevicePropPage::kTallListHeight));

  // Calls the handler directly instead of clicking a tab. Both tabs share one page and one list,
  // so `prop` and `list` stay valid while the rows and the column title change.
  dialog.OnTabChanged(1);
  EXPECT_EQ(prop->Tab(), 1);
  EXPECT_EQ(list->GetItemCount(), static_cast<int>(record->otherValues.Entries().size()));
  EXPECT_EQ(list->GetItemText(0, 0), "index");
  // Numbers are shown in decimal and then in hexadecimal.
  EXPECT_EQ(list->GetItemText(0, 1), "1 (0x1)");
  list->GetColumn(1, column);
  EXPECT_EQ(column.GetText(), "Setting");
  EXPECT_EQ(prop->ControlText(CDevicePropPage::kLabelId), L"Serial Cable (COM1)");
  EXPECT_FALSE(prop->Control(CDevicePropPage::kPnpId)->IsShown());
  dialog.OnTabChanged(0);
  // Back to one row: the list is emptied before it is filled, not added to.
  EXPECT_EQ(list->GetItemCount(), 1);

  // The driver key in full, on a tap.
  prop->OnKeyTap();
  ASSERT_EQ(m_boxes.shown.size(), 1u);
  EXPECT_EQ(m_boxes.shown[0],
            (std::pair<std::wstring, std::wstring>{L"Registry", L"Drivers\\BuiltIn\\Serial"}));
}

TEST_F(DeviceManagerPageTest, PropertiesWindowOfAPnpDeviceAndOfABareOne) {
  CDeviceManagerPage* page = Open();
  ASSERT_NE(page, nullptr);
  CDevicePropertiesDlg card(page->GetWindow(), RecordAt(*page, kEthernetCard));
  card.SetUpDialog();
  CDevicePropPage* prop = card.Page();
  ASSERT_NE(prop, nullptr);
  EXPECT_TRUE(prop->Control(CDevicePropPage::kPnpCaptionId)->IsShown());
  EXPECT_EQ(prop->ControlText(CDevicePropPage::kPnpCaptionId), L"Plug & Play ID:");
  EXPECT_EQ(prop->ControlText(CDevicePropPage::kPnpId), L"Fabrikam-EtherCF-10BaseT-6C1A");
  EXPECT_EQ(prop->Control(CDevicePropPage::kPnpCaptionId)->GetFont().GetWeight(),
            ui::BoldFont().GetWeight());
  // With the PnP lines shown, the list has to be shorter than the tall height it gets without
  // them.
  EXPECT_LT(prop->List()->GetSize().y, ui::Scaled(CDevicePropPage::kTallListHeight));

  // Its key is gone: no values, so no Resources tab.
  CDevicePropertiesDlg sleeve(page->GetWindow(), RecordAt(*page, kCameraSleeve));
  sleeve.SetUpDialog();
  ASSERT_NE(sleeve.Tabs(), nullptr);
  EXPECT_EQ(sleeve.Tabs()->GetPageCount(), 1u);
  EXPECT_EQ(sleeve.Page()->List()->GetItemCount(), 0);
  EXPECT_EQ(sleeve.Page()->ControlText(CDevicePropPage::kLabelId), L"Other Devices (CAM1)");

  // Without a record the set-up creates no tabs and no page, so both accessors can return null.
  CDevicePropertiesDlg empty(page->GetWindow(), nullptr);
  empty.SetUpDialog();
  EXPECT_EQ(empty.Tabs(), nullptr);
  EXPECT_EQ(empty.Page(), nullptr);
}

TEST_F(DeviceManagerPageTest, DeviceOpensModallyByCommandDoubleTapAndMenu) {
  CDeviceManagerPage* page = Open();
  ASSERT_NE(page, nullptr);
  Select(*page, kSerialCable);
  // Filled in by the hook while the window is up and read after it has ended. It is not cleared
  // between the cases, but the two expected labels differ, so an old value cannot pass for a new
  // one.
  std::wstring label;
  auto readLabel = [&](CDevicePropertiesDlg& d) {
    label = d.Page()->ControlText(CDevicePropPage::kLabelId);
  };
  // Fails the test if the command opens no such window.
  wxTEST_DIALOG(m_host->HandleCommand(cmd::kProperties), InspectProperties(readLabel));
  EXPECT_EQ(label, L"Serial Cable (COM1)");
  Select(*page, kEthernetCard);
  wxTEST_DIALOG(page->OnDoubleTap(), InspectProperties(readLabel));
  // Labelled by its PnP ID in the tree; the class's name was stored as its
  // friendly name.
  EXPECT_EQ(label, L"Network Adapters (NDS2)");
  wxTEST_DIALOG(page->OnContextCommand(CDeviceManagerPage::kMenuProperties),
                InspectProperties([](CDevicePropertiesDlg& d) {
                  // The Close link asks the window to end.
                  auto* close =
                      dynamic_cast<CLinkLabel*>(d.Page()->Control(CDevicePropPage::kCloseId));
                  ASSERT_NE(close, nullptr);
                  // The tap is followed by a pump so that whatever it queued has run before the
                  // request to close is checked.
                  close->SimulateTap();
                  Pump();
                  EXPECT_TRUE(d.CloseRequested());
                }));
  // All three ways opened the window, and none fell back to the "No information available." box.
  EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(DeviceManagerPageTest, SavesBothReports) {
  CDeviceManagerPage* page = Open();
  ASSERT_NE(page, nullptr);
  std::filesystem::create_directories(ImagePath("fs/My Documents"));
  std::wstring title;
  // The title goes both ways: left unset it comes back as the module's name, while "Drivers" below
  // is kept and becomes the report's heading.
  ASSERT_TRUE(page->SaveReport(kDeviceManager, kReportXml, L"\\My Documents\\dm.xml", title));
  EXPECT_EQ(title, L"Device Manager");
  const std::string xml = ImageFile("My Documents/dm.xml");
  EXPECT_EQ(XmlProblem(std::wstring(xml.begin(), xml.end())), "");
  // The row belongs to a group nested in Audio Devices, so the report must go below the class
  // level.
  EXPECT_NE(xml.find("<row type=\"Audio Compression Codecs\">"), std::string::npos);
  title = L"Drivers";
  ASSERT_TRUE(page->SaveReport(kDeviceManager, kReportHtml, L"\\My Documents\\dm.htm", title));
  const std::string html = ImageFile("My Documents/dm.htm");
  // The report uses CR LF line ends, whatever the host's own convention is.
  EXPECT_TRUE(html.starts_with("<html>\r\n<head><title>"));
  EXPECT_NE(html.find("<h3>Drivers</h3>"), std::string::npos);
  EXPECT_NE(html.find("<td>Serial Cable (COM1)</td>"), std::string::npos);
}

}  // namespace
}  // namespace korvane::test
