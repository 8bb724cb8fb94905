// Ending a command-line program without tearing down what it built. A
// large registry or device description freed piece by piece only costs
// time when the process is about to end anyway, so a program hands such
// objects over and ends through EndProgram, which skips their destruction.
#pragma once

#include <memory>

namespace ce {

// Keeps `object` alive until the process ends. Outside EndProgram (tests,
// a normal return from main) it is destroyed at exit as usual.
void KeepUntilExit(std::shared_ptr<const void> object);

// Flushes the C and C++ standard streams and ends the process with `code`
// at once, destroying nothing.
[[noreturn]] void EndProgram(int code);

// Declares that this process ends through EndProgram, so that from now on
// ReleaseAtEnd keeps what it is given instead of freeing it.
void WillEndWithoutTeardown();
// Whether this process declared so.
bool EndsWithoutTeardown();

// Frees `object` now (when the caller holds the last reference), or, in a
// process that declared WillEndWithoutTeardown, keeps it until the end.
// Code shared by tests and command-line programs drops large results
// through this.
void ReleaseAtEnd(std::shared_ptr<const void> object);

}  // namespace ce
