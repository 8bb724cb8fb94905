// The descriptors of the storage, device and installation modules.
#pragma once

#include "framework/module_descriptor.h"

namespace korvane {

const ModuleDescriptor& MediaFilesModule();         // Media Files
const ModuleDescriptor& InstalledSoftwareModule();  // Installed Software
// Installed Software's detailed report (korvane-report --detailed).
const ModuleReport& InstalledSoftwareDetailedReport();
const ModuleDescriptor& StorageCardModule();    // Storage Card
const ModuleDescriptor& DeviceManagerModule();  // Device Manager

}  // namespace korvane
