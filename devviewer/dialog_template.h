// Dialog templates as data: each control with its id, kind, text and place
// in dialog units, as the resource file gives them.
#pragma once

#include <string>
#include <vector>

namespace quorra {

enum class DlgKind { Icon, Static, StaticNoPrefix, StaticBorder, ReportList, Button };

struct DlgControl {
  int id = -1;  // -1 for static texts nobody addresses
  DlgKind kind = DlgKind::Static;
  std::wstring text;
  int x = 0, y = 0, w = 0, h = 0;
};

struct DlgTemplate {
  int id = 0;
  std::wstring caption;
  int width = 0, height = 0;  // dialog units
  std::vector<DlgControl> controls;
};

// 108 "Device Properties" and 103 the About box.
const DlgTemplate& DevicePropertiesTemplate();
const DlgTemplate& AboutTemplate();

// Control ids of the Device Properties dialog.
namespace ctl {
inline constexpr int kIcon = 1014;
inline constexpr int kLabel = 1015;
inline constexpr int kType = 1001;
inline constexpr int kRegistry = 1002;
inline constexpr int kDriverFiles = 1011;
inline constexpr int kResources = 1013;
inline constexpr int kPnpId = 1008;
inline constexpr int kAboutIcon = 1020;
inline constexpr int kAboutTitle = 1021;
}  // namespace ctl

}  // namespace quorra
