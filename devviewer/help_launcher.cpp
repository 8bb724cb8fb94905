#include "devviewer/help_launcher.h"

#include "devviewer/quorra_strings.h"

namespace quorra {

std::wstring CHelpLauncher::Launch(const std::wstring& topic) {
  m_requests.push_back({kHelpProgram, topic});
  return std::wstring(kHelpProgram) + L" " + topic;
}

}  // namespace quorra
