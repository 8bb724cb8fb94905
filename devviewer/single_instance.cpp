#include "devviewer/single_instance.h"

#include <wx/defs.h>
#include <wx/snglinst.h>
#include <wx/string.h>
#include <wx/utils.h>

#include "devviewer/quorra_strings.h"

namespace quorra {

namespace {

// One lock per user, named after the window class and title.
wxString LockName() {
  wxString title(LoadQuorraString(ids::kAppTitle));
  title.Replace(" ", "_");
  return wxString(LoadQuorraString(ids::kWindowClass)) + "-" + title + "-" + wxGetUserId();
}

}  // namespace

CSingleInstance::CSingleInstance()
    : m_pChecker(std::make_unique<wxSingleInstanceChecker>(LockName())) {}

CSingleInstance::~CSingleInstance() = default;

bool CSingleInstance::AnotherIsRunning() const { return m_pChecker->IsAnotherRunning(); }

}  // namespace quorra
