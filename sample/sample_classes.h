// COM classes of the sample device under HKEY_CLASSES_ROOT: ActiveX
// controls with servers that exist, servers given by bare name, missing
// servers, controls without server or name, and plain classes.
#pragma once

#include "sample/sample_context.h"

namespace kvgen::sample {

void WriteClasses(SampleContext& ctx);

// CLSID of the control that the backup program's uninstall log names.
inline constexpr const wchar_t* kBackupStatusClsid = L"{5D0C8A31-7B2E-4C1A-9E3D-0A4B6C8E2F17}";
inline constexpr const wchar_t* kChartClsid = L"{3C4F8E11-2A6B-4D8E-B1F0-6E2D9A7C5B31}";

}  // namespace kvgen::sample
