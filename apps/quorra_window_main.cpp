/*
 * Runs QuorraMain on the untouched arguments and returns its result as exit status.
 */
#include "devviewer/quorra_app.h"

int main(int argc, char** argv) { return quorra::QuorraMain(argc, argv); }
