#include "platform/display_scale.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <string>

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

// The inside of the handheld's check and option marks is 13 pixels square;
// the toolkit draws its frame around that.
constexpr double kHandheldMarkSize = 13.0;
// GTK_STYLE_PROVIDER_PRIORITY_APPLICATION: above the theme, below the user's own sheet.
constexpr unsigned kApplicationPriority = 600;

// The toolkit sizes its check and option marks in pixels of its style sheet,
// not by the text resolution: a sheet of our own scales them. The one in
// force is replaced when the scale changes.
bool ApplyToolkitMarkScale(double scale) {
  using Getter = void* (*)();
  using Loader = int (*)(void*, const char*, long, void**);
  using Adder = void (*)(void*, void*, unsigned);
  using Remover = void (*)(void*, void*);
  using OneArgument = void (*)(void*);
  const auto screen_of = ToolkitFunction<Getter>("gdk_screen_get_default");
  const auto new_provider = ToolkitFunction<Getter>("gtk_css_provider_new");
  const auto load = ToolkitFunction<Loader>("gtk_css_provider_load_from_data");
  const auto add = ToolkitFunction<Adder>("gtk_style_context_add_provider_for_screen");
  const auto remove = ToolkitFunction<Remover>("gtk_style_context_remove_provider_for_screen");
  const auto unref = ToolkitFunction<OneArgument>("g_object_unref");
  if (!screen_of || !new_provider || !load || !add || !remove || !unref) return false;
  void* screen = screen_of();
  if (!screen) return false;
  static void* current = nullptr;
  if (current) {
    remove(screen, current);
    unref(current);
    current = nullptr;
  }
  const long size = std::lround(kHandheldMarkSize * scale);
  const std::string sheet = "check, radio { min-width: " + std::to_string(size) +
                            "px; min-height: " + std::to_string(size) + "px; }";
  void* provider = new_provider();
  if (!provider) return false;
  if (!load(provider, sheet.c_str(), -1, nullptr)) {
    unref(provider);
    return false;
  }
  add(screen, provider, kApplicationPriority);
  current = provider;
  // Widgets made from here on measure with the new sheet, not the old one.
  if (const auto reset = ToolkitFunction<OneArgument>("gtk_style_context_reset_widgets"))
    reset(screen);
  return true;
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
  return ApplyToolkitMarkScale(scale);
}

double PointsToPixels(double points, double scale) { return points * kHandheldDpi / 72.0 * scale; }

}  // namespace ce
