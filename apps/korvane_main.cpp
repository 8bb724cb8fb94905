// korvane [--device DIR] [--scale F] [--no-splash]
#include "sample/default_image.h"
#include "shell/suite_app.h"

int main(int argc, char** argv) {
  return korvane::RunSuite(argc, argv,
                           [](std::string* error) { return kvgen::EnsureDefaultImage(error); });
}
