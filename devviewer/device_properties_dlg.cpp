/*
 * Shows an already loaded set of device properties in a dialog built from a template. The
 * constructor prepares texts and image lists, passes them to the template builder with a callback
 * that fills the icon and the two lists, then adds the OK button and the help bindings. The dialog
 * owns the image lists and the lists only borrow them, which sets the order of both construction
 * and teardown.
 */
#include "devviewer/device_properties_dlg.h"

#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/statbmp.h>

#include <cmath>

#include "devviewer/dialog_builder.h"
#include "devviewer/dialog_keys.h"
#include "devviewer/dialog_template.h"
#include "devviewer/icon_order.h"
#include "devviewer/tree_images.h"
#include "devviewer/wx_ids.h"

namespace quorra {

namespace {

// Rounds to the nearest pixel, halves away from zero: 6 at scale 1.25 is 7.5 and becomes 8.
int Scaled(int pixels, double scale) { return static_cast<int>(std::lround(pixels * scale)); }

}  // namespace

CDevicePropertiesDlg::CDevicePropertiesDlg(wxWindow* parent, const DeviceProperties& props,
                                           double scale, std::function<void()> onHelp)
    : wxDialog(parent, wxID_ANY, wxString(DevicePropertiesTemplate().caption)),
      m_nIcon(props.icon),
      m_onHelp(std::move(onHelp)) {
  SetBackgroundColour(*wxWHITE);
  const std::map<int, std::wstring> texts = {{ctl::kLabel, props.label},
                                             {ctl::kType, props.typeText},
                                             {ctl::kRegistry, props.registryPath},
                                             {ctl::kPnpId, props.pnpId}};
  int small = Scaled(16, scale);
  // Both image lists must exist before the template is built, because `fill` hands their pointers
  // to the list controls.
  m_pFileImages = std::make_unique<wxImageList>(small, small, true, 1);
  m_pFileImages->Add(LoadQuorraIcon(kDriverFileIcon, small));
  m_pResourceImages = std::make_unique<wxImageList>(small, small, true, 1);
  m_pResourceImages->Add(LoadQuorraIcon(kResourceIcon, small));
  // Captures the constructor's locals by reference, so it must not be kept or called after the
  // constructor returns.
  auto fill = [&](int id, wxWindow* control) {
    if (id == ctl::kIcon) {
      static_cast<wxStaticBitmap*>(control)->SetBitmap(LoadQuorraIcon(m_nIcon, Scaled(32, scale)));
    } else if (id == ctl::kDriverFiles) {
      FillList(static_cast<wxListCtrl*>(control), L"Type", L"Driver DLL", props.driverFiles,
               m_pFileImages.get(), scale);
    } else if (id == ctl::kResources) {
      FillList(static_cast<wxListCtrl*>(control), L"Resource type", L"Parameter", props.resources,
               m_pResourceImages.get(), scale);
    }
  };
  BuiltDialog built = BuildDialogTemplate(this, DevicePropertiesTemplate(), scale, texts, fill);
  // Kept for Control(), through which the destructor finds the lists again.
  m_controls = built.controls;

  // The handheld's Done button.
  auto* ok = new wxButton(this, wxID_OK, "OK");
  wxSize okSize = ok->GetBestSize();
  ok->SetPosition(wxPoint((built.clientSize.x - okSize.x) / 2, built.clientSize.y));
  SetClientSize(built.clientSize.x, built.clientSize.y + okSize.y + Scaled(6, scale));
  SetEscapeId(wxID_OK);
  ok->SetDefault();
  PressDefaultOnReturn(this);

  // The accelerator turns F1 into a menu event with the help id; the separate help event leads to
  // the same callback. An empty callback is allowed, hence the test in both handlers.
  wxAcceleratorEntry help(wxACCEL_NORMAL, WXK_F1, kWxIdHelp);
  SetAcceleratorTable(wxAcceleratorTable(1, &help));
  Bind(
      wxEVT_MENU,
      [this](wxCommandEvent&) {
        if (m_onHelp) m_onHelp();
      },
      kWxIdHelp);
  Bind(wxEVT_HELP, [this](wxHelpEvent&) {
    if (m_onHelp) m_onHelp();
  });
}

// Members are destroyed right after this body, but the child windows only later, in the base class
// destructor, so the lists outlive their images. The cast also passes over an id that has no
// control.
CDevicePropertiesDlg::~CDevicePropertiesDlg() {
  // The lists point at the image lists; drop the pointers before they go.
  for (int id : {ctl::kDriverFiles, ctl::kResources})
    if (auto* list = dynamic_cast<wxListCtrl*>(Control(id)))
      list->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
}

wxWindow* CDevicePropertiesDlg::Control(int id) const {
  auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

void CDevicePropertiesDlg::FillList(wxListCtrl* list, const wchar_t* first, const wchar_t* second,
                                    const std::vector<PropertyRow>& rows, wxImageList* images,
                                    double scale) {
  // SetImageList leaves ownership with the caller, where AssignImageList would make the list
  // delete the images itself.
  list->SetImageList(images, wxIMAGE_LIST_SMALL);
  list->InsertColumn(0, first, wxLIST_FORMAT_LEFT, Scaled(100, scale));
  list->InsertColumn(1, second, wxLIST_FORMAT_LEFT, Scaled(100, scale));
  long index = 0;
  for (const PropertyRow& row : rows) {
    // Rows are appended in the order given, each with image 0, the only one in its list. The
    // returned position is what the second column's text is set on.
    long item = list->InsertItem(index++, wxString(row.first), 0);
    list->SetItem(item, 1, wxString(row.second));
  }
}

}  // namespace quorra
