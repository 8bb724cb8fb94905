// The descriptors of the system modules.
#pragma once

#include "framework/module_descriptor.h"

namespace korvane {

const ModuleDescriptor& SystemInfoModule();      // System Information
const ModuleDescriptor& MemoryModule();          // Memory
const ModuleDescriptor& TaskManagerModule();     // Task Manager
const ModuleDescriptor& PowerModule();           // Power
const ModuleDescriptor& NetworkModule();         // Network Settings
const ModuleDescriptor& InternetOptionModule();  // Internet Option

}  // namespace korvane
