// korvane [--device DIR] [--scale F] [--no-splash]
#include "shell/suite_app.h"

int main(int argc, char** argv) { return korvane::RunSuite(argc, argv); }
