// korvane-report: a module's report from a device image, without a display.
#include <iostream>
#include <string>
#include <vector>

#include "sample/default_image.h"
#include "shell/batch_report.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return korvane::RunBatchReport(
      args, [](std::string* error) { return kvgen::EnsureDefaultImage(error); }, std::cout,
      std::cerr);
}
