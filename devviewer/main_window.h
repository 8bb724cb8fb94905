// The viewer's main window: one tree of the active drivers in the current
// view, a bottom band with the View menu button and the Refresh and
// Properties picture buttons.
#pragma once

#include <wx/frame.h>
#include <wx/treectrl.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "devviewer/device_tree.h"
#include "devviewer/device_views.h"
#include "devviewer/help_launcher.h"
#include "platform/registry.h"

class wxMenu;
class wxPanel;

namespace quorra {

class CMainWindow : public wxFrame {
 public:
  // Shows a message box; tests replace it to read and answer messages.
  using MessageHandler =
      std::function<void(const wxString& text, const wxString& caption, long icon)>;
  // Runs the Device Properties dialog for a device number.
  using PropertiesRunner = std::function<void(unsigned number)>;
  // Shows a pop-up menu at a point of the tree; the chosen wx id or wxID_NONE.
  using MenuRunner = std::function<int(wxMenu& menu, const wxPoint& at)>;

  // `image` is the device image folder the registry came from.
  CMainWindow(std::unique_ptr<ce::Registry> registry, const std::filesystem::path& image,
              double scale);
  ~CMainWindow() override;

  // A command of the menu bar, accelerators or tree (command numbers, not
  // wx ids); false when it is not one of ours.
  bool OnCommand(int command);

  DeviceViewMode GetViewMode() const { return m_nViewMode; }
  const CDeviceTree& Model() const { return m_model; }
  wxTreeCtrl* Tree() const { return m_pTree; }
  wxMenu* ViewMenu() const { return m_pViewMenu; }
  const CHelpLauncher& Help() const { return m_help; }
  double Scale() const { return m_dScale; }

  // The control's items in the --print format, read back from the control.
  std::string PrintControl() const;
  // Selects the control item that shows `node`.
  bool SelectNode(const DeviceTreeNode* node);

  void SetMessageHandler(MessageHandler handler) { m_showMessage = std::move(handler); }
  void SetPropertiesRunner(PropertiesRunner runner) { m_runProperties = std::move(runner); }
  void SetMenuRunner(MenuRunner runner) { m_runMenu = std::move(runner); }
  // What F1 does: records the help request and tells the user.
  void ShowHelp(const std::wstring& topic);

 private:
  void CreateBand();
  void CreateTreeControl();
  void SetViewMode(DeviceViewMode mode);
  void RebuildTree();
  void FillControl(const DeviceTreeNode& node, const wxTreeItemId& parent);
  void ShowProperties();
  void RunPropertiesDialog(unsigned number);
  void ShowAbout();
  void PopupViewMenu();
  void LayoutChildren();

  void OnMenu(wxCommandEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnItemActivated(wxTreeEvent& event);
  void OnItemMenu(wxTreeEvent& event);

  std::unique_ptr<ce::Registry> m_pRegistry;
  double m_dScale;
  DeviceViewMode m_nViewMode = DeviceViewMode::ByType;
  CDeviceTree m_model;
  wxTreeCtrl* m_pTree = nullptr;
  wxPanel* m_pBand = nullptr;
  wxMenu* m_pViewMenu = nullptr;
  std::unique_ptr<wxImageList> m_pImages;
  CHelpLauncher m_help;
  MessageHandler m_showMessage;
  PropertiesRunner m_runProperties;
  MenuRunner m_runMenu;
};

}  // namespace quorra
