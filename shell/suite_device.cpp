/*
 * Opens a device, from an image folder or from the running machine, and publishes it to the rest
 * of the program. A SuiteDevice owns the image; Install hands out plain pointers to it and to its
 * registry and shell, so the object has to outlive their use. DeviceChangeEvent::Register looks up
 * the current device instead of being given one, so Install has to come first.
 */
#include "shell/suite_device.h"

#include "common/suite_services.h"
#include "platform/current_device.h"
#include "platform/device_image.h"
#include "platform/host/host_options.h"
#include "platform/sync.h"
#include "shell/personal_data.h"

namespace korvane {

std::unique_ptr<SuiteDevice> SuiteDevice::Open(const std::filesystem::path& dir,
                                               std::string* error) {
  ce::ParseError parseError;
  auto image = ce::DeviceImage::Open(dir, &parseError);
  if (!image) {
    *error = parseError.ToString();
    return nullptr;
  }
  // The constructor is private, which std::make_unique cannot reach, hence the plain new.
  std::unique_ptr<SuiteDevice> device(new SuiteDevice);
  device->m_image = std::move(image);
  return device;
}

std::unique_ptr<SuiteDevice> SuiteDevice::OpenHost(bool allowActions, std::string* error) {
  ce::HostOptions options;
  options.allow_actions = allowActions;
  return OpenHost(options, error);
}

std::unique_ptr<SuiteDevice> SuiteDevice::OpenHost(const ce::HostOptions& options,
                                                   std::string* error) {
  auto image = ce::DeviceImage::OpenHost(options);
  if (!image) {
    *error = "the host device cannot be opened (its root folder cannot be read)";
    return nullptr;
  }
  std::unique_ptr<SuiteDevice> device(new SuiteDevice);
  device->m_image = std::move(image);
  return device;
}

SuiteDevice::~SuiteDevice() {
  // A device that was never installed, or that a later Install replaced, must not clear the
  // pointers of the one now in use. The image itself is still alive here, since members are
  // destroyed after this body.
  if (ce::CurrentDevice() != m_image.get()) return;
  ce::SetCurrentDevice(nullptr);
  SetSuiteRegistry(nullptr);
  SetSuiteShell(nullptr);
}

ce::Registry& SuiteDevice::Registry() { return m_image->GetRegistry(); }
ce::Shell& SuiteDevice::Shell() { return m_image->GetShell(); }

void SuiteDevice::Install() {
  ce::SetCurrentDevice(m_image.get());
  SetSuiteRegistry(&m_image->GetRegistry());
  SetSuiteShell(&m_image->GetShell());
  SetRedactorSource(&PersonalDataRedactor);
  m_image->StartWatching();
}

struct DeviceChangeEvent::Impl {
  std::shared_ptr<ce::NamedEvent> event;
  ce::UserNotification notification;
};

std::unique_ptr<DeviceChangeEvent> DeviceChangeEvent::Register() {
  ce::DeviceImage* image = ce::CurrentDevice();
  auto event = ce::NamedEvent::Create(L"OvrinEvent1", false, false);
  if (!image || !event) return nullptr;
  ce::CE_NOTIFICATION_TRIGGER trigger;
  trigger.dwSize = 52;
  trigger.dwType = ce::CNT_EVENT;
  trigger.dwEvent = ce::NOTIFICATION_EVENT_DEVICE_CHANGE;
  // The name after the prefix has to match the one given to Create above, or the notification
  // would signal a different event.
  trigger.lpszApplication = std::wstring(ce::kNamedEventsPrefix) + L"OvrinEvent1";
  std::unique_ptr<DeviceChangeEvent> out(new DeviceChangeEvent);
  out->m_impl = std::make_unique<Impl>();
  out->m_impl->event = std::move(event);
  // A failed registration still returns an object: IsRegistered reports it, and Wake can still end
  // a Wait.
  out->m_impl->notification = image->GetNotifications().CeSetUserNotificationEx(trigger);
  return out;
}

DeviceChangeEvent::~DeviceChangeEvent() = default;

// Blocks without a timeout. Wake and a device change both give true, so the result does not tell
// them apart.
bool DeviceChangeEvent::Wait() { return m_impl->event->Wait(ce::INFINITE) == ce::WAIT_OBJECT_0; }
void DeviceChangeEvent::Wake() { m_impl->event->Set(); }
bool DeviceChangeEvent::IsRegistered() const { return m_impl->notification.IsValid(); }
void DeviceChangeEvent::Clear() { m_impl->notification.Clear(); }

}  // namespace korvane
