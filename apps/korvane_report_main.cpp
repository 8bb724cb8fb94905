// korvane-report: a module's report from a device image, without a display.
#include <iostream>
#include <string>
#include <vector>

#include "platform/program_exit.h"
#include "sample/default_image.h"
#include "shell/batch_report.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The image and the records are large; freeing them piece by piece just
  // before the process ends would only cost time.
  ce::WillEndWithoutTeardown();
  const int code = korvane::RunBatchReport(
      args, [](std::string* error) { return kvgen::EnsureDefaultImage(error); }, std::cout,
      std::cerr);
  ce::EndProgram(code);
}
