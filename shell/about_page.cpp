/*
 * Registers the About page under its module id and, when its dialog is set up, makes two controls
 * bold and ties the web button to the browser.
 */
#include "shell/about_page.h"

#include <wx/wx.h>

#include "common/format_helpers.h"
#include "common/module_ids.h"
#include "common/shell_helpers.h"
#include "resources/dialog_templates.h"
#include "ui/id_map.h"
#include "ui/shared_resources.h"

namespace korvane {
namespace {

constexpr int kTemplate = 100;
constexpr int kWebLink = 1050;

const PageRegistration kRegistration(kAbout, [] { return std::make_unique<CAboutPage>(); });

}  // namespace

CAboutPage::CAboutPage() : CModulePage(kTemplate) {}

void CAboutPage::OnInitDialog() {
  // Without a usable bold font the controls keep their own; an absent control is skipped.
  if (ui::BoldFont().IsOk()) {
    for (int id : {1049, 1034})
      if (wxWindow* w = Control(id)) w->SetFont(ui::BoldFont());
  }
  GetWindow()->Bind(
      wxEVT_BUTTON, [](wxCommandEvent&) { ShellOpen(kBrowserProgram, kMakerWebAddress, false); },
      ui::WxId(kWebLink));
}

}  // namespace korvane
