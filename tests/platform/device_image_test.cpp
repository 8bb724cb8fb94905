// clang-format off
// The platform headers come first: filesystem.h names the host's struct
// stat, which <sys/stat.h> (pulled in by gtest) would hide behind stat().
#include "platform/current_device.h"
#include "platform/device_image.h"
#include "platform/file_attributes.h"
#include "platform/image_file.h"
#include "tests/platform/device_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
// clang-format on

namespace ce {
namespace {

using devtest::ImageCopy;

// Opens an image and reports the parse error if that fails. EXPECT does not stop the test, so the
// result may be null and callers assert it before use.
std::unique_ptr<DeviceImage> OpenOrFail(const std::filesystem::path& dir) {
  ParseError error;
  auto image = DeviceImage::Open(dir, &error);
  EXPECT_TRUE(image) << error.ToString();
  return image;
}

// One query goes to each service of the image, enough to show that its part of the description was
// passed on.
TEST(DeviceImage, OpensEveryPartOfTheImage) {
  auto image = OpenOrFail(devtest::FixtureImage("full"));
  ASSERT_TRUE(image);

  RegKey ident;
  ASSERT_EQ(image->GetRegistry().OpenKey(RootKey::LocalMachine, L"Ident", ident), ERROR_SUCCESS);
  EXPECT_EQ(image->GetRegistry().QueryString(ident, L"Name", 260), L"Fixture");

  // The attribute table reaches the file system, under any spelling of the path.
  EXPECT_EQ(image->GetFileSystem().GetFileAttributes(L"\\WINDOWS\\coredll.dll"),
            FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_ROMMODULE | FILE_ATTRIBUTE_SYSTEM);
  auto created = image->GetFileSystem().GetFileData(L"\\Windows\\coredll.dll")->ftCreationTime;
  EXPECT_EQ(created, *ParseUtcTime("2003-08-05T12:00:00Z"));

  // Free space: the card's figures inside the card, the object store elsewhere.
  auto card = image->GetFileSystem().GetDiskFreeSpaceEx(L"\\Storage Card\\notes.txt");
  // The total of 67108864 bytes is 64 MiB with 16 MiB free, while the object store below has 30
  // MiB. Different sizes make an answer from the wrong volume visible.
  ASSERT_TRUE(card);
  EXPECT_EQ(card->total_bytes, 67108864u);
  EXPECT_EQ(card->free_bytes_available, 16777216u);
  // Card pages ask with the folder name as the card enumeration gives it.
  auto by_name = image->GetFileSystem().GetDiskFreeSpaceEx(L"Storage Card");
  ASSERT_TRUE(by_name);
  EXPECT_EQ(by_name->total_bytes, 67108864u);
  auto store = image->GetFileSystem().GetDiskFreeSpaceEx(L"\\Windows");
  ASSERT_TRUE(store);
  EXPECT_EQ(store->total_bytes, 31457280u);

  EXPECT_EQ(image->GetShell().GetSpecialFolderPath(CSIDL_PERSONAL), L"\\My Documents");
  // A folder listed as unavailable must give no value at all, not an empty path that a caller
  // might use.
  EXPECT_FALSE(image->GetShell().GetSpecialFolderPath(CSIDL_APPDATA));  // "" = not available

  EXPECT_EQ(image->GetKernel().GetSystemInfo().dwProcessorType, 4000u);
  DWORD count = 0;
  EXPECT_EQ(image->GetNetwork().GetNumberOfInterfaces(&count), NO_ERROR);
  EXPECT_EQ(count, 2u);
  EXPECT_TRUE(image->GetDeviceLibrary().IsInstalled());
  EXPECT_TRUE(image->GetDatabases().CeFindFirstDatabase(0).IsValid());
  WIN32_FIND_DATA data;
  EXPECT_TRUE(image->GetStorageCards().FindFirstFlashCard(data).IsValid());
}

// Queries on a description without facts have to fail or find nothing, rather than succeed with
// zeros.
TEST(DeviceImage, EmptyDescriptionMeansNothingIsAvailable) {
  auto image = OpenOrFail(devtest::FixtureImage("empty"));
  ASSERT_TRUE(image);
  STORE_INFORMATION si;
  EXPECT_FALSE(image->GetKernel().GetStoreInformation(si));
  EXPECT_FALSE(image->GetDeviceLibrary().IsInstalled());
  WIN32_FIND_DATA data;
  EXPECT_FALSE(image->GetStorageCards().FindFirstFlashCard(data).IsValid());
  EXPECT_FALSE(image->GetDatabases().CeFindFirstDatabase(0).IsValid());
}

TEST(DeviceImage, BrokenImagesAreRefusedWithEveryProblem) {
  ImageCopy image("full");
  std::string registry_before = devtest::ReadAll(image.Path() / "registry.reg");
  // Two mistakes in one document: more memory available than there is in total, and an unknown
  // key. The registry gets a third, so the check must go on after its first finding.
  image.WriteJson(R"({"memory": {"total_phys": 1, "avail_phys": 2}, "colour": 1})");
  std::ofstream(image.Path() / "registry.reg", std::ios::app) << "[HKEY_NOWHERE\\x]\r\n";
  registry_before = devtest::ReadAll(image.Path() / "registry.reg");

  auto errors = DeviceImage::Check(image.Path());
  // Registry problems are listed before those of device.json.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(std::filesystem::path(errors[0].file).filename(), "registry.reg");
  EXPECT_GT(errors[0].line, 0);
  EXPECT_EQ(errors[1].where, "colour");  // unknown keys come first, in key order
  EXPECT_EQ(errors[2].where, "memory.avail_phys");

  ParseError first;
  // Open stops with one error, and it has to come from the same file as the first one Check lists.
  EXPECT_FALSE(DeviceImage::Open(image.Path(), &first));
  EXPECT_EQ(first.file, errors[0].file);
  // Refused, and nothing written over it.
  EXPECT_EQ(devtest::ReadAll(image.Path() / "registry.reg"), registry_before);
}

TEST(DeviceImage, MissingPartsAreNamed) {
  struct Case {
    const char* remove;
    const char* file;
  };
  // One part is removed at a time, and exactly one error must follow: a missing part must not set
  // off complaints about the others.
  for (const Case& c : {Case{"registry.reg", "registry.reg"}, Case{"device.json", "device.json"},
                        Case{"fs", "fs"}}) {
    ImageCopy image("empty");
    std::filesystem::remove_all(image.Path() / c.remove);
    auto errors = DeviceImage::Check(image.Path());
    ASSERT_EQ(errors.size(), 1u) << c.remove;
    EXPECT_EQ(std::filesystem::path(errors[0].file).filename(), c.file);
  }
  // When the folder itself is absent, a single message says so instead of naming three missing
  // parts.
  auto errors = DeviceImage::Check(devtest::FixtureImage("no-such-image"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].message.find("not a device image"), std::string::npos);
}

// Runs Check on another thread; a FIFO in the image must not hold it up.
// Should it block anyway, opening each FIFO for writing releases it, so the
// test fails instead of hanging.
std::vector<ParseError> CheckWithoutWaiting(const std::filesystem::path& dir) {
  // The future is taken before the thread starts; the thread then hands over its result through
  // the promise.
  std::promise<std::vector<ParseError>> done;
  auto result = done.get_future();
  std::thread check([&] { done.set_value(DeviceImage::Check(dir)); });
  const bool in_time = result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(in_time) << "Check waited on a FIFO";
  if (!in_time) {
    // O_NONBLOCK keeps this open from waiting itself: on a FIFO without a reader it fails at once.
    // With a reader stuck in open it succeeds, and closing it again gives that reader end of file.
    for (const char* name : {"registry.reg", "device.json"}) {
      ::close(::open((dir / name).c_str(), O_WRONLY | O_NONBLOCK));
    }
  }
  // The join has to come before the thread object goes out of scope, since destroying a joinable
  // thread ends the program.
  check.join();
  return result.get();
}

// Each of the image's own parts replaced by something hostile: refused with
// a message naming the part, and nothing read from outside the image.
TEST(DeviceImage, PartsThatAreNotFilesInsideTheImageAreRefused) {
  // The files outside carry the marker "host-secret". If a link were followed and the content
  // quoted in an error, the marker would turn up in the message.
  kvtest::TempDir outside("korvane-image-test");
  std::ofstream(outside.Path() / "secret.json") << R"({"system": "host-secret"})";
  std::ofstream(outside.Path() / "secret.reg") << "host-secret\n";
  std::filesystem::create_directory(outside.Path() / "folder");
  namespace fs = std::filesystem;
  // make puts the replacement at the path of the removed part, and says is text the error must
  // contain.
  struct Case {
    const char* part;
    std::function<void(const fs::path& part)> make;
    const char* says;
  };
  const Case cases[] = {
      {"registry.reg", [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); }, "a FIFO"},
      {"device.json", [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); }, "a FIFO"},
      {"device.json", [](const fs::path& p) { fs::create_directory(p); }, "a folder"},
      // Like /dev/zero; making one needs root, so elsewhere the case is left out.
      {"registry.reg", [](const fs::path& p) { ::mknod(p.c_str(), S_IFCHR | 0644, makedev(1, 5)); },
       "a character device"},
      {"registry.reg",
       [&](const fs::path& p) { fs::create_symlink(outside.Path() / "secret.reg", p); },
       "leads out of the image folder"},
      {"device.json",
       [&](const fs::path& p) { fs::create_symlink(outside.Path() / "secret.json", p); },
       "leads out of the image folder"},
      {"device.json", [](const fs::path& p) { fs::create_symlink("../../etc/passwd", p); },
       "leads out of the image folder"},
      {"fs", [&](const fs::path& p) { fs::create_directory_symlink(outside.Path() / "folder", p); },
       "leads out of the image folder"},
      {"fs", [](const fs::path& p) { std::ofstream(p) << "x"; }, "is not a folder"},
      {"device.json",
       [](const fs::path& p) {
         std::ofstream(p) << "{}";
         // One byte over the limit.
         fs::resize_file(p, kMaxImageFileBytes + 1);  // sparse: no disk used
       },
       "larger than 256 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.part) + " " + c.says);
    ImageCopy image("empty");
    // The fixture's own part goes first, because mkfifo, mknod and symlink creation all fail on a
    // name that exists.
    fs::remove_all(image.Path() / c.part);
    c.make(image.Path() / c.part);
    // Skips a case whose replacement could not be made. symlink_status looks at the link itself,
    // so a link with a missing target still counts as made.
    if (!fs::exists(fs::symlink_status(image.Path() / c.part))) continue;
    const auto errors = CheckWithoutWaiting(image.Path());
    ASSERT_EQ(errors.size(), 1u);
    // The error names the path inside the image, not the place a link leads to.
    EXPECT_EQ(errors[0].file, (image.Path() / c.part).string());
    EXPECT_NE(errors[0].message.find(c.says), std::string::npos) << errors[0].ToString();
    EXPECT_EQ(errors[0].ToString().find("host-secret"), std::string::npos);
  }
}

// The counterpart to the refused links: all three parts move into a subfolder and are reached
// through relative links. The processor type proves that device.json was read, and the attributes
// that fs was reached.
TEST(DeviceImage, LinksThatStayInsideTheImageAreFollowed) {
  ImageCopy image("full");
  namespace fs = std::filesystem;
  fs::create_directory(image.Path() / "parts");
  for (const char* part : {"registry.reg", "device.json", "fs"}) {
    fs::rename(image.Path() / part, image.Path() / "parts" / part);
    fs::create_symlink(fs::path("parts") / part, image.Path() / part);
  }
  auto opened = OpenOrFail(image.Path());
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->GetKernel().GetSystemInfo().dwProcessorType, 4000u);
  EXPECT_NE(opened->GetFileSystem().GetFileAttributes(L"\\Windows\\coredll.dll"),
            INVALID_FILE_ATTRIBUTES);
}

// Facts from device.json are replaced on a device change, while what happened since opening, such
// as an ended process, is kept. The test ends a process, edits the file, signals the change and
// looks at both.
TEST(DeviceImage, DeviceChangeRereadsTheChangingFactsAndKeepsTheSession) {
  ImageCopy copy("full");
  auto image = OpenOrFail(copy.Path());
  ASSERT_TRUE(image);
  Kernel& k = image->GetKernel();
  ProcessHandle word = k.OpenProcess(PROCESS_ALL_ACCESS, 0x2E5F4A02);
  ASSERT_TRUE(k.TerminateProcess(word, 0));

  std::string json = devtest::ReadAll(copy.Path() / "device.json");
  // Edits the JSON as text, so each fragment must match the fixture exactly. The assertion inside
  // leaves only the lambda, not the test.
  auto replace = [&](const std::string& from, const std::string& to) {
    auto pos = json.find(from);
    ASSERT_NE(pos, std::string::npos) << from;
    json.replace(pos, from.size(), to);
  };
  replace(R"("battery_life_percent": 80)", R"("battery_life_percent": 40)");
  replace(R"("total": 67108864, "free": 16777216)", R"("total": 67108864, "free": 1024)");
  // The dial-up adapter goes, a card adapter comes.
  replace(R"({"name": "PPP_PEER", "index": 3, "type": 23, "speed": 115200})",
          R"({"name": "CF_LAN", "index": 7}, {"name": "CF_WLAN", "index": 8})");
  copy.WriteJson(json);
  // No watcher has been started here, so the change is signalled by hand, after the file is
  // complete.
  image->SignalDeviceChange();

  SYSTEM_POWER_STATUS_EX2 ps;
  ASSERT_EQ(k.GetSystemPowerStatusEx2(ps, 56, true), 56u);
  EXPECT_EQ(ps.BatteryLifePercent, 40);
  EXPECT_EQ(image->GetFileSystem().GetDiskFreeSpaceEx(L"\\Storage Card")->free_bytes_available,
            1024u);
  EXPECT_FALSE(k.OpenProcess(PROCESS_ALL_ACCESS, 0x2E5F4A02).IsValid());  // still ended
  DWORD interfaces = 0;
  ASSERT_EQ(image->GetNetwork().GetNumberOfInterfaces(&interfaces), NO_ERROR);
  // The image began with two interfaces; one was removed and two were added, which makes 3.
  EXPECT_EQ(interfaces, 3u);
  MIB_IFROW row;
  // The row is looked up by the index the caller puts in it. Index 3 went with the old adapter and
  // must now be refused.
  row.dwIndex = 3;
  EXPECT_EQ(image->GetNetwork().GetIfEntry(row), static_cast<DWORD>(ERROR_INVALID_DATA));
  row.dwIndex = 8;
  ASSERT_EQ(image->GetNetwork().GetIfEntry(row), NO_ERROR);
  EXPECT_EQ(row.wszName, L"CF_WLAN");

  // A broken file (half written, or a typo) keeps the facts we had.
  copy.WriteJson("{\"power\": ");
  // The parse fails here, so the level must still be 40 from the last good file, not 80 or a
  // default.
  image->SignalDeviceChange();
  ASSERT_EQ(k.GetSystemPowerStatusEx2(ps, 56, true), 56u);
  EXPECT_EQ(ps.BatteryLifePercent, 40);
}

// Builds a trigger for device changes that sets a named event: the prefix in front of the name
// marks the application field as an event rather than a program to start.
CE_NOTIFICATION_TRIGGER DeviceChangeTrigger(const std::wstring& event) {
  CE_NOTIFICATION_TRIGGER t;
  t.dwType = CNT_EVENT;
  t.dwEvent = NOTIFICATION_EVENT_DEVICE_CHANGE;
  t.lpszApplication = std::wstring(kNamedEventsPrefix) + event;
  return t;
}

TEST(DeviceImage, ChangesOnDiskSignalTheRegisteredEvent) {
  ImageCopy copy("full");
  auto image = OpenOrFail(copy.Path());
  ASSERT_TRUE(image);
  // Watching has to begin before the first change on disk, or that change would go unnoticed.
  ASSERT_TRUE(image->StartWatching());
  // The process id keeps test runs at the same time from sharing one event.
  std::wstring name = L"ImageTestEvent" + std::to_wstring(::getpid());
  // Each successful wait has to use up the signal. Otherwise later waits would pass on an old one,
  // and the last wait could not time out.
  auto event = NamedEvent::Create(name, false, false);
  UserNotification reg =
      image->GetNotifications().CeSetUserNotificationEx(DeviceChangeTrigger(name));
  ASSERT_TRUE(reg);

  // A card folder appearing, then one going.
  std::filesystem::create_directory(copy.Path() / "fs" / "CF Card");
  EXPECT_EQ(event->Wait(5000), WAIT_OBJECT_0);
  WIN32_FIND_DATA data;
  // The first find returns one card, so a successful next find proves that the new folder is
  // listed beside the old one.
  FlashCardFind find = image->GetStorageCards().FindFirstFlashCard(data);
  EXPECT_TRUE(image->GetStorageCards().FindNextFlashCard(find, data));
  std::filesystem::remove_all(copy.Path() / "fs" / "Storage Card");
  EXPECT_EQ(event->Wait(5000), WAIT_OBJECT_0);

  // device.json rewritten: the event fires once the new facts are in.
  std::string json = devtest::ReadAll(copy.Path() / "device.json");
  // The text searched for is 19 characters long, and its replacement differs only in the last
  // digit.
  json.replace(json.find(R"("ac_line_status": 1)"), 19, R"("ac_line_status": 0)");
  copy.WriteJson(json);
  EXPECT_EQ(event->Wait(5000), WAIT_OBJECT_0);
  SYSTEM_POWER_STATUS_EX2 ps;
  // Read straight after the wait, without a retry: the new status must already be in place when
  // the event fires.
  image->GetKernel().GetSystemPowerStatusEx2(ps, 56, true);
  EXPECT_EQ(ps.ACLineStatus, AC_LINE_OFFLINE);

  // Files inside the root are no device change.
  std::ofstream(copy.Path() / "fs" / "note.txt") << "x";
  // Silence can only be shown by waiting, so this wait is kept short, while those above allow up
  // to five seconds.
  EXPECT_EQ(event->Wait(400), WAIT_TIMEOUT);
}

// Assemble takes a root folder and a parsed description, with no registry.reg or device.json on
// disk. The registry must still accept new keys, and the card figures must reach the file system.
TEST(DeviceImage, AssembledInCodeForTests) {
  kvtest::TempDir dir("korvane-image-test");
  std::filesystem::create_directories(dir.Path() / "fs" / "SD Card");
  std::vector<ParseError> errors;
  auto desc = ParseDeviceJson(R"({"store": {"store_size": 100, "free_size": 40},
      "storage_cards": [{"folder": "SD Card", "total": 2048, "free": 1024}]})",
                              "test", &errors);
  ASSERT_TRUE(desc);
  auto image = DeviceImage::Assemble(dir.Path() / "fs", *desc);
  ASSERT_TRUE(image);
  STORE_INFORMATION si;
  ASSERT_TRUE(image->GetKernel().GetStoreInformation(si));
  EXPECT_EQ(si.dwFreeSize, 40u);
  EXPECT_EQ(image->GetFileSystem().GetDiskFreeSpaceEx(L"\\SD Card")->total_bytes, 2048u);
  RegKey key;
  EXPECT_EQ(image->GetRegistry().CreateKey(RootKey::CurrentUser, L"Software", key), ERROR_SUCCESS);
  image->SignalDeviceChange();  // nothing to re-read; the facts stay
  ASSERT_TRUE(image->GetKernel().GetStoreInformation(si));
  // A root that does not exist gives no image, even with a valid description.
  EXPECT_FALSE(DeviceImage::Assemble(dir.Path() / "missing", *desc));
}

// The current device is held as a plain pointer while the test owns the image. It is cleared
// before the image is destroyed, so later callers do not get a dangling pointer.
TEST(CurrentDevice, SetAndCleared) {
  auto image = OpenOrFail(devtest::FixtureImage("empty"));
  SetCurrentDevice(image.get());
  EXPECT_EQ(CurrentDevice(), image.get());
  SetCurrentDevice(nullptr);
  EXPECT_EQ(CurrentDevice(), nullptr);
}

}  // namespace
}  // namespace ce
