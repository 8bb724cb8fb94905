/*
 * Hands the command line unchanged to QuorraFrontMain, whose result becomes the exit status.
 */
#include "devviewer/quorra_front.h"

int main(int argc, char** argv) { return quorra::QuorraFrontMain(argc, argv); }
