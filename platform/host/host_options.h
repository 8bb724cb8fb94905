// How the host device is opened: whether it may act on the machine, and
// where it reads the machine's facts (the real roots by default; tests point
// them at a tree of their own).
#pragma once

#include <filesystem>

namespace ce {

struct HostOptions {
  // Off: ending processes and every change to files are refused with
  // ERROR_ACTIONS_OFF. On: the user's own processes may be ended.
  bool allow_actions = false;
  std::filesystem::path proc = "/proc";
  std::filesystem::path sys = "/sys";
  std::filesystem::path etc = "/etc";
  std::filesystem::path run = "/run";
  std::filesystem::path var_lib = "/var/lib";
  // The host folder that is the device's "\".
  std::filesystem::path root = "/";
  // The folder whose file system is the store; empty: $HOME (or the root).
  std::filesystem::path home;
};

}  // namespace ce
