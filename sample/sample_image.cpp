/*
 * Writes a whole sample device into a folder and can tell whether a folder looks like one.
 * WriteSampleImage checks the scale and the target, creates the folders and calls WriteParts,
 * which runs the section writers in a fixed order over one shared SampleContext. Failure is
 * reported as false, with a message if the caller passed a string.
 */
#include "sample/sample_image.h"

#include <exception>
#include <system_error>

#include "sample/sample_apps.h"
#include "sample/sample_classes.h"
#include "sample/sample_context.h"
#include "sample/sample_device_json.h"
#include "sample/sample_drivers.h"
#include "sample/sample_media.h"
#include "sample/sample_network.h"
#include "sample/sample_programs.h"
#include "sample/sample_system_keys.h"

namespace kvgen {

bool LooksLikeImage(const std::filesystem::path& dir) {
  // The error_code overloads return false instead of throwing, so a missing or unreadable path is
  // simply not an image.
  std::error_code ec;
  return std::filesystem::is_regular_file(dir / "registry.reg", ec) &&
         std::filesystem::is_regular_file(dir / "device.json", ec);
}

namespace {

bool WriteParts(const std::filesystem::path& dir, const SampleOptions& options,
                std::string* error) {
  sample::SampleContext ctx(dir, options.scale);
  sample::WriteSystemFacts(ctx);
  sample::WriteIdentity(ctx);
  sample::WritePrograms(ctx);
  sample::WriteShellContent(ctx);
  sample::WriteClasses(ctx);
  sample::WriteDrivers(ctx);
  sample::WriteNetwork(ctx);
  sample::WriteInstalledApps(ctx);
  sample::WriteMedia(ctx);
  sample::WriteBrowserData(ctx);
  // Must stay behind WritePrograms, whose files supply the module sizes.
  sample::WriteProcesses(ctx);
  sample::WriteStorageAndDatabases(ctx);
  ctx.Finish();
  // Tested once, after Finish, so the writers need no checks between them.
  if (!ctx.Ok()) {
    if (error) *error = ctx.Error();
    return false;
  }
  return true;
}

}  // namespace

bool WriteSampleImage(const std::filesystem::path& dir, const SampleOptions& options,
                      std::string* error) {
  auto fail = [&](const std::string& message) {
    if (error) *error = message;
    return false;
  };
  if (options.scale < 1) return fail("the scale must be a whole number of at least 1");
  std::error_code ec;
  if (std::filesystem::exists(dir, ec)) {
    if (!std::filesystem::is_directory(dir, ec)) return fail(dir.string() + " is not a folder");
    if (!std::filesystem::is_empty(dir, ec)) {
      return fail(dir.string() +
                  " is not empty; the sample device is only written into a new or empty folder");
    }
  }
  std::filesystem::create_directories(dir / "fs", ec);
  // Tests ec, not the return value, which is also false when the folder already exists.
  if (ec) return fail("cannot create " + (dir / "fs").string() + ": " + ec.message());

  try {
    return WriteParts(dir, options, error);
  } catch (const std::exception& e) {
    return fail(std::string("cannot write the sample device: ") + e.what());
  }
}

}  // namespace kvgen
