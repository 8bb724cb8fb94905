// The sample device's libraries and programs: real ARM PE files with
// version resources and icons, from one table. Scaled images repeat the
// table in extra folders.
#pragma once

#include <string>
#include <vector>

#include "sample/sample_context.h"

namespace kvgen::sample {

void WritePrograms(SampleContext& ctx);

// The folder that holds copy `copy` (2, 3, ...) of the table in a scaled image.
std::wstring ScaleCopyFolder(int copy);

}  // namespace kvgen::sample
