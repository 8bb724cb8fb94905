// korvane-device new DIR [--scale N]: writes the sample device image.
#include <charconv>
#include <iostream>
#include <string>
#include <vector>

#include "sample/sample_image.h"
#include "tools/korvane_device/command.h"

namespace {

// Turns the command line into a folder and a scale, and passes them to kvgen::WriteSampleImage
// only once every argument has been accepted. A malformed command line returns kUsageError and a
// failed write returns 1, so scripts can tell them apart. The DeviceCommand object at the end ties
// the function to the word "new".
constexpr const char* kUsage = "usage: korvane-device new DIR [--scale N]\n";

int RunNew(const std::vector<std::string>& args) {
  std::string dir;
  kvgen::SampleOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--scale") {
      if (i + 1 == args.size()) {
        std::cerr << "korvane-device new: --scale needs a number\n" << kUsage;
        return kvtool::kUsageError;
      }
      // Advancing i consumes the value, so "--scale -3" is judged as a number and not as an
      // unknown option.
      const std::string& text = args[++i];
      int value = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      // from_chars stops at the first character that does not fit: "2x" yields 2 with end at the
      // "x", which only the end comparison catches. Empty or overflowing text sets ec.
      if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 4000) {
        std::cerr << "korvane-device new: --scale takes a whole number from 1 to 4000, not '"
                  << text << "'\n"
                  << kUsage;
        return kvtool::kUsageError;
      }
      // If the option is repeated, the last value wins.
      options.scale = value;
    } else if (!arg.empty() && arg[0] == '-') {
      std::cerr << "korvane-device new: unknown option '" << arg << "'\n" << kUsage;
      return kvtool::kUsageError;
    } else if (dir.empty()) {
      dir = arg;
    } else {
      std::cerr << "korvane-device new: more than one folder given\n" << kUsage;
      return kvtool::kUsageError;
    }
  }
  // An empty argument also ends here, since it leaves dir empty.
  if (dir.empty()) {
    std::cerr << kUsage;
    return kvtool::kUsageError;
  }
  std::string error;
  if (!kvgen::WriteSampleImage(dir, options, &error)) {
    std::cerr << "korvane-device new: " << error << "\n";
    return 1;
  }
  std::cout << "wrote the sample device to " << dir << "\n";
  return 0;
}

const kvtool::DeviceCommand kNew("new",
                                 "new DIR [--scale N]\n"
                                 "      writes the sample Pocket PC image (registry.reg, "
                                 "device.json, fs/) into the new or empty folder DIR;\n"
                                 "      --scale N multiplies its programs, classes, drivers, "
                                 "processes and media files by about N",
                                 RunNew);

}  // namespace
