// Dialog templates as data: each control with its id, kind, text and
// rectangle in dialog units. One builder in the UI layer turns them into
// windows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvane {

enum class ControlKind {
  Static,  // text
  Link,    // notifying centred text acting as a button (CLinkLabel)
  GroupBox,
  CheckBox,
  Gauge,   // progress bar painted by CGaugeBar
  Icon,    // resource number in `resource`
  Bitmap,  // resource number in `resource`
  ListView,
  TreeView,
  Edit,
  ComboBox,
  Radio,  // one of a group of radio buttons
};

namespace style {
inline constexpr std::uint32_t kLeft = 0;
inline constexpr std::uint32_t kCentre = 1u << 0;
inline constexpr std::uint32_t kRight = 1u << 1;
inline constexpr std::uint32_t kSmooth = 1u << 2;    // gauge: one solid bar
inline constexpr std::uint32_t kVertical = 1u << 3;  // gauge: fills from the bottom
inline constexpr std::uint32_t kHidden = 1u << 4;
inline constexpr std::uint32_t kGroup = 1u << 5;  // radio: the first of its group
inline constexpr std::uint32_t kBold = 1u << 6;   // text in the shared bold font
}  // namespace style

struct DialogControl {
  int id = -1;  // -1: static decoration nobody addresses
  ControlKind kind = ControlKind::Static;
  std::wstring text;
  int x = 0, y = 0, w = 0, h = 0;  // dialog units
  std::uint32_t flags = style::kLeft;
  int resource = 0;  // icon or bitmap number
};

// One control of a template, as the templates are written: id, kind, text,
// position and size in dialog units, style flags, resource number.
DialogControl Ctl(int id, ControlKind kind, std::wstring text, int x, int y, int w, int h,
                  std::uint32_t flags = style::kLeft, int resource = 0);

struct DialogTemplate {
  int id = 0;
  std::wstring caption;  // empty for child pages
  int w = 0, h = 0;      // dialog units
  bool child = true;     // child page (no caption, no border) or pop-up
  std::wstring fontName = L"Tahoma";
  int fontPoints = 8;
  std::vector<DialogControl> controls;

  const DialogControl* Find(int controlId) const;
};

// Template `id`, or nullptr when the suite has none (the caller's window
// then cannot be created).
const DialogTemplate* FindDialogTemplate(int id);

// Pages add their own templates with a static registration in a file of the
// UI library (a registration in a static library would be dropped by the
// linker when nothing else refers to its file).
struct DialogTemplateRegistration {
  explicit DialogTemplateRegistration(const std::function<DialogTemplate()>& make);
};

// The ids of every template the suite has, in ascending order (the
// built-in ones and all that pages registered).
std::vector<int> DialogTemplateIds();

// The maker's web address shown on the About page.
inline constexpr const wchar_t* kMakerWebAddress = L"https://brellwick.example";

}  // namespace korvane
