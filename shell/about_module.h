// The descriptor of the About module.
#pragma once

#include "framework/module_descriptor.h"

namespace korvane {

const ModuleDescriptor& AboutModule();  // About

}  // namespace korvane
