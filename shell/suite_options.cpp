/*
 * Turns the argument list into a SuiteOptions in one pass from left to right, stopping at the
 * first argument it cannot accept.
 */
#include "shell/suite_options.h"

#include <cstdlib>

namespace korvane {

std::optional<SuiteOptions> ParseSuiteOptions(const std::vector<std::string>& args,
                                              std::string* error) {
  SuiteOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--no-splash") {
      options.splash = false;
    } else if (a == "--help" || a == "-h") {
      options.help = true;
    } else if (a == "--version") {
      options.version = true;
    } else if (a == "--host") {
      options.host = true;
    } else if (a == "--allow-actions") {
      options.allowActions = true;
    } else if (a == "--device" || a == "--scale") {
      if (i + 1 >= args.size()) {
        *error = a + " needs a value";
        return std::nullopt;
      }
      // Takes the next argument whatever it looks like, so "--device --host" names a folder called
      // "--host".
      const std::string& value = args[++i];
      if (a == "--device") {
        options.device = value;
      } else {
        char* end = nullptr;
        // The end pointer catches what strtod leaves unread: "1.5x" stops at the x, and "big" does
        // not move at all.
        options.scale = std::strtod(value.c_str(), &end);
        // nan compares false both ways: only a finite value in range passes.
        if (end == value.c_str() || *end || !(options.scale >= 0.5 && options.scale <= 8)) {
          *error = "--scale wants a number from 0.5 to 8, not \"" + value + "\"";
          return std::nullopt;
        }
      }
    } else {
      *error = "unknown argument \"" + a + "\"";
      return std::nullopt;
    }
  }
  // Checked after the loop so that the order of the two does not matter. An empty --device value
  // counts as not given.
  if (options.host && !options.device.empty()) {
    *error = "--host and --device name two devices: give one";
    return std::nullopt;
  }
  return options;
}

}  // namespace korvane
