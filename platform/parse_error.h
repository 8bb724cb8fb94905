// Where and why a device-image file could not be read.
#pragma once

#include <string>

namespace ce {

struct ParseError {
  std::string file;     // host path of the file
  int line = 0;         // 1-based line, 0 when not line-based
  std::string where;    // JSON path such as "processes[3].modules[0].path", or empty
  std::string message;  // what is wrong

  // "FILE:LINE: MESSAGE", "FILE: at WHERE: MESSAGE" or "FILE: MESSAGE".
  std::string ToString() const {
    std::string out = file;
    if (line > 0) out += ":" + std::to_string(line);
    out += ": ";
    if (!where.empty()) out += "at " + where + ": ";
    return out + message;
  }
};

}  // namespace ce
