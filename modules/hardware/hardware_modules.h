// The descriptors of the storage, device and installation modules.
#pragma once

#include "framework/module_descriptor.h"

namespace korvane {

const ModuleDescriptor& MediaFilesModule();         // Media Files
const ModuleDescriptor& InstalledSoftwareModule();  // Installed Software
const ModuleDescriptor& StorageCardModule();        // Storage Card
const ModuleDescriptor& DeviceManagerModule();      // Device Manager

}  // namespace korvane
