/*
 * Holds the layouts of two dialogs as static tables, built on the first call and returned by
 * reference afterwards.
 */
#include "devviewer/dialog_template.h"

namespace quorra {

// Rows give id, kind, text, x, y, width and height. The driver list ends at 58 + 28 = 86, above
// the Resources label at 89, so when BuildDialogTemplate grows the list, that label and all below
// it move down.
const DlgTemplate& DevicePropertiesTemplate() {
  static const DlgTemplate kTemplate = {
      108,
      L"Device Properties",
      137,
      154,
      {
          {ctl::kIcon, DlgKind::Icon, L"", 7, 5, 21, 20},
          {ctl::kLabel, DlgKind::StaticNoPrefix, L"", 29, 9, 101, 18},
          {-1, DlgKind::Static, L"Type :", 7, 29, 22, 8},
          {ctl::kType, DlgKind::Static, L"", 40, 29, 90, 8},
          {-1, DlgKind::Static, L"Registry :", 7, 38, 32, 9},
          {ctl::kRegistry, DlgKind::Static, L"", 40, 38, 90, 8},
          {-1, DlgKind::Static, L"Driver files :", 7, 50, 40, 8},
          {ctl::kDriverFiles, DlgKind::ReportList, L"", 7, 58, 123, 28},
          {-1, DlgKind::Static, L"Resources :", 7, 89, 39, 8},
          {ctl::kResources, DlgKind::ReportList, L"", 7, 97, 123, 28},
          {-1, DlgKind::Static, L"Plug and Play ID :", 7, 128, 59, 9},
          {ctl::kPnpId, DlgKind::StaticBorder, L"", 7, 137, 123, 10},
      },
  };
  return kTemplate;
}

// The title ends at 34 + 96 = 130, leaving 7 units of the 137 as right margin.
const DlgTemplate& AboutTemplate() {
  static const DlgTemplate kTemplate = {
      103,
      L"About",
      137,
      60,
      {
          {ctl::kAboutIcon, DlgKind::Icon, L"", 7, 7, 21, 20},
          {ctl::kAboutTitle, DlgKind::StaticNoPrefix, L"Vell Device Manager", 34, 12, 96, 10},
      },
  };
  return kTemplate;
}

}  // namespace quorra
