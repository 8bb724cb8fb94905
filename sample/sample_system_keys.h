// Identity and shell content of the sample device: the device name, the
// owner record, the shell folders, the task-switch list, the browser's
// typed addresses, the start-up folder and the shortcuts the suite opens.
#pragma once

#include "sample/sample_context.h"

namespace kvgen::sample {

void WriteIdentity(SampleContext& ctx);
void WriteShellContent(SampleContext& ctx);

// The owner record as the Owner control panel stores it: UTF-16 fields at
// fixed byte offsets (name 0, company 72, address 144, telephone 516,
// e-mail 566), zero-filled.
std::vector<std::uint8_t> OwnerRecord(std::wstring_view name, std::wstring_view company,
                                      std::wstring_view address, std::wstring_view telephone,
                                      std::wstring_view email);

}  // namespace kvgen::sample
