#include "platform/display_scale.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>

namespace ce {
namespace {

constexpr double kHandheldDpi = 96.0;
constexpr double kDesktopDistanceFactor = 1.5;
constexpr double kMinScale = 1.0, kMaxScale = 4.0;
constexpr double kStepsPerUnit = 4.0;
// GTK keeps its text resolution in 1/1024 dots per inch.
constexpr double kGtkDpiUnit = 1024.0;

// The toolkit is the one the GUI libraries have already loaded; the
// command-line programs never load it and never call this.
template <typename Fn>
Fn ToolkitFunction(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace

double ScaleForScreenDpi(double dpi) {
  if (!std::isfinite(dpi) || dpi <= 0) dpi = kHandheldDpi;
  const double raw = kDesktopDistanceFactor * dpi / kHandheldDpi;
  return std::clamp(std::round(raw * kStepsPerUnit) / kStepsPerUnit, kMinScale, kMaxScale);
}

bool IsUsableScale(double scale) { return std::isfinite(scale) && scale >= 0.5 && scale <= 8.0; }

bool ApplyToolkitTextScale(double scale) {
  using SettingsGetter = void* (*)();
  using PropertySetter = void (*)(void*, const char*, ...);
  const auto settings = ToolkitFunction<SettingsGetter>("gtk_settings_get_default");
  const auto set = ToolkitFunction<PropertySetter>("g_object_set");
  if (!settings || !set) return false;
  void* object = settings();
  if (!object) return false;
  const int dpi = static_cast<int>(std::lround(kHandheldDpi * scale * kGtkDpiUnit));
  set(object, "gtk-xft-dpi", dpi, nullptr);
  return true;
}

double PointsToPixels(double points, double scale) { return points * kHandheldDpi / 72.0 * scale; }

}  // namespace ce
