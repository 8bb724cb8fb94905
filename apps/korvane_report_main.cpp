// korvane-report: a module's report from a device image, without a display.
#include <iostream>
#include <string>
#include <vector>

#include "report/batch_report.h"
#ifdef KORVANE_HAVE_DEFAULT_IMAGE
#include "tools/imagegen/default_image.h"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return korvane::RunBatchReport(
      args,
      [](std::string* error) -> std::filesystem::path {
#ifdef KORVANE_HAVE_DEFAULT_IMAGE
        return kvgen::EnsureDefaultImage(error);
#else
        *error = "this build has no default image: start with --device DIR";
        return {};
#endif
      },
      std::cout, std::cerr);
}
