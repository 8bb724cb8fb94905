// korvane-device reg DIR [KEY]: prints an image's registry, or one key and
// its subtree, as .reg text.
#include <iostream>

#include "platform/program_exit.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tools/korvane_device/command.h"

namespace {

// Loads only registry.reg from the image folder and writes it to stdout as text, either whole or
// from one key down. The number of arguments decides both how the registry is loaded and which
// form of ExportText is used. Bad usage returns kUsageError; a failed load or an unknown key
// returns 1.
int RunReg(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) {
    std::cerr << "usage: korvane-device reg DIR [KEY]\n";
    return kvtool::kUsageError;
  }
  ce::ParseError error;
  // A whole export of a file written the export's way is the file itself.
  const auto when =
      args.size() == 1 ? ce::Registry::BuildKeys::kOnFirstUse : ce::Registry::BuildKeys::kAtLoad;
  std::shared_ptr<const ce::Registry> reg =
      ce::Registry::Load(std::filesystem::path(args[0]) / "registry.reg", &error, when);
  if (!reg) {
    std::cerr << "korvane-device: " << error.ToString() << "\n";
    return 1;
  }
  ce::KeepUntilExit(reg);
  if (args.size() == 1) {
    reg->ExportText([](std::string_view text) {
      std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    });
    return 0;
  }
  std::wstring path = ce::Utf8ToWide(args[1]);
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  // The root name ends at the first backslash: "HKEY_LOCAL_MACHINE\Software\Apps" splits into the
  // root and "Software\Apps". Without a backslash the whole text is the root and the subkey path
  // is empty.
  const std::size_t sep = path.find(L'\\');
  const auto root = ce::ParseRootKey(std::wstring_view(path).substr(0, sep));
  std::optional<std::string> text;
  if (root) {
    text =
        reg->ExportText(*root, sep == std::wstring::npos ? std::wstring_view{}
                                                         : std::wstring_view(path).substr(sep + 1));
  }
  // An unknown root name and a key that is not found both leave text unset, so they share one
  // message.
  if (!text) {
    std::cerr << "korvane-device: no key " << ce::Excerpt(args[1]) << "\n";
    return 1;
  }
  std::cout << *text;
  return 0;
}

const kvtool::DeviceCommand kRegCommand("reg", "reg DIR [KEY]", RunReg);

}  // namespace
