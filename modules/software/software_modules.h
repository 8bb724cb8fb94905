// The descriptors of the software inventory modules.
#pragma once

#include "framework/module_descriptor.h"

namespace korvane {

const ModuleDescriptor& DllModule();        // DLL's
const ModuleDescriptor& ActiveXModule();    // Registered ActiveX Control
const ModuleDescriptor& DatabasesModule();  // Databases
const ModuleDescriptor& AppFilesModule();   // Application Files

// The Databases module's second report: the mounted volumes.
const ModuleReport& DatabaseVolumesReport();

}  // namespace korvane
