// The viewer's program: command line, single instance, main window.
#pragma once

#include <wx/app.h>

#include <memory>

#include "devviewer/command_line.h"
#include "platform/top_level_window.h"

namespace quorra {

class CQuorraApp : public wxApp {
 public:
  CQuorraApp(QuorraOptions options, std::filesystem::path image,
             std::unique_ptr<ce::Registry> registry);
  ~CQuorraApp() override;
  bool OnInit() override;

 private:
  QuorraOptions m_options;
  std::filesystem::path m_image;
  std::unique_ptr<ce::Registry> m_pRegistry;
  // Lets a second start find this window by its title and bring it forward.
  std::unique_ptr<ce::TopLevelWindowPublication> m_pPublication;
};

// The scale of dialog units and pictures: --scale, else the screen's DPI.
double DefaultScale();

// main() of the quorra program. --print runs without starting the GUI.
int QuorraMain(int argc, char** argv);

}  // namespace quorra
