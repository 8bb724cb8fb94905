/*
 * Turns four byte counts into the texts and positions of three gauges. Program and storage are
 * each worked out from bytes; their rounded texts are then parsed back and added, so the total
 * gauge agrees with the figures printed for the other two.
 */
#include "modules/system/memory_figures.h"

#include <algorithm>

#include "common/format_helpers.h"

namespace korvane {
namespace {

constexpr double kBytesPerMb = 1048576.0;

// Free share in whole percent, in single precision as the page has always
// computed it; a zero total has nothing in use.
int FreePercent(float free, float total) {
  if (total <= 0) return 100;
  // Truncating the free share rounds the used share up: 2 MB free of 3 gives 66, so the gauge
  // reads 34. The clamp keeps a free amount above the total from producing a negative position.
  return std::clamp(static_cast<int>(free / total * 100.0f), 0, 100);
}

struct Part {
  GaugeFigures figures;
  std::wstring freeText, totalText, usedText;  // the "%.2f" texts the total adds up
};

GaugeFigures Gauge(double total, double free, int freePercent, double used) {
  GaugeFigures g;
  g.totalLabel = L"Total: " + FormatFixed(total, 2) + L"MB";
  g.freeLabel = L"Free: " + FormatFixed(free, 2) + L"MB";
  g.usedPercent = 100 - freePercent;
  g.caption = std::to_wstring(g.usedPercent) + L"% used - " + FormatFixed(used, 2) + L"MB";
  return g;
}

Part FromBytes(std::uint32_t freeBytes, std::uint32_t totalBytes) {
  const double free = freeBytes / kBytesPerMb;
  const double total = totalBytes / kBytesPerMb;
  const double used = total - free;
  Part p;
  p.figures =
      Gauge(total, free, FreePercent(static_cast<float>(freeBytes), static_cast<float>(totalBytes)),
            used);
  p.freeText = FormatFixed(free, 2);
  p.totalText = FormatFixed(total, 2);
  p.usedText = FormatFixed(used, 2);
  return p;
}

}  // namespace

MemoryFigures ComputeMemoryFigures(const MemoryAmounts& a) {
  const Part program = FromBytes(a.programFree, a.programTotal);
  const Part storage = FromBytes(a.storageFree, a.storageTotal);

  // Adding rounded texts can differ from rounding the sum: two amounts of 1.004 MB print as 1.00
  // and add up to 2.00, where the raw sum would print 2.01.
  const double total = ParseFixed(storage.totalText) + ParseFixed(program.totalText);
  const double free = ParseFixed(storage.freeText) + ParseFixed(program.freeText);
  const float used =
      static_cast<float>(ParseFixed(storage.usedText) + ParseFixed(program.usedText));

  MemoryFigures out;
  out.program = program.figures;
  out.storage = storage.figures;
  out.total =
      Gauge(total, free, FreePercent(static_cast<float>(free), static_cast<float>(total)), used);
  return out;
}

}  // namespace korvane
