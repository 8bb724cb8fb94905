/*
 * Gates host actions, calling one mutex-guarded, process-wide notice on refusal.
 */
#include "platform/host/host_actions.h"

#include <mutex>

#include "platform/error.h"

namespace ce {
namespace {

std::mutex g_notice_mutex;
RefusedActionNotice g_notice;

}  // namespace

void SetRefusedActionNotice(RefusedActionNotice notice) {
  std::lock_guard lock(g_notice_mutex);
  g_notice = std::move(notice);
}

bool HostActionPolicy::Permit() const {
  if (allowed_) return true;
  RefusedActionNotice notice;
  {
    std::lock_guard lock(g_notice_mutex);
    notice = g_notice;
  }
  if (notice) notice();
  // Set after the notice has run, so nothing the notice calls can replace this error.
  SetLastError(ERROR_ACTIONS_OFF);
  return false;
}

}  // namespace ce
