// The personal values of a device, gathered through the modules that show
// them: the owner's record (name, company, address lines, telephone,
// e-mail), the serial numbers of the device information, and the MAC and
// IP addresses of the network connections, and the device's name.
#pragma once

#include "report/report_redaction.h"

namespace ce {
class DeviceImage;
}

namespace korvane {

// In that order, so the placeholders are numbered the same every run. The
// suite's services must be those of `image` (the Save flow and
// korvane-report install them).
ReportRedactor PersonalDataRedactor(ce::DeviceImage& image);

}  // namespace korvane
