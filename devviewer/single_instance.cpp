#include "devviewer/single_instance.h"

#include "devviewer/quorra_strings.h"
#include "platform/sync.h"

namespace quorra {

CSingleInstance::CSingleInstance() : m_pMutex(ce::NamedMutex::Create(MutexName(), true)) {}

CSingleInstance::~CSingleInstance() = default;

// A mutex that cannot be made at all does not keep the viewer from starting.
bool CSingleInstance::AnotherIsRunning() const { return m_pMutex && m_pMutex->AlreadyExisted(); }

std::wstring CSingleInstance::MutexName() {
  return LoadQuorraString(ids::kWindowClass) + L" " + LoadQuorraString(ids::kAppTitle);
}

}  // namespace quorra
