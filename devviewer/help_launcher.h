// Help on the handheld is "peghelp.exe TOPIC". Here nothing can run it, so
// each request is recorded and described for the user instead.
#pragma once

#include <string>
#include <vector>

namespace quorra {

struct HelpRequest {
  std::wstring program;
  std::wstring topic;
};

class CHelpLauncher {
 public:
  // Records the request; returns the line the handheld would run.
  std::wstring Launch(const std::wstring& topic);
  const std::vector<HelpRequest>& Requests() const { return m_requests; }

 private:
  std::vector<HelpRequest> m_requests;
};

}  // namespace quorra
