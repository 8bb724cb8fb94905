// What every module's descriptor promises, checked for each line of the
// module list: a new module gets these checks by adding its line.
#include <algorithm>
#include <set>

#include "gui_support.h"
#include "platform/atomic_file.h"
#include "platform/device_image.h"
#include "platform/text.h"
#include "report/report_writer.h"
#include "resources/dialog_templates.h"
#include "shell/batch_report.h"
#include "shell/command_table.h"
#include "shell/launcher_table.h"
#include "shell/module_list.h"
#include "ui/id_map.h"

namespace korvane::test {
namespace {

// The parameter is a module id. Each test runs once for each id, on a frame and image of its own.
class ModuleContract : public FrameTest, public ::testing::WithParamInterface<int> {
 protected:
  // FindModule gives null for an id outside the list, so the parameters must stay within 0 to
  // kModuleCount - 1.
  const ModuleDescriptor& Module() const { return *FindModule(GetParam()); }

  std::string DeviceFileBytes(const std::string& relative) const {
    std::string bytes;
    // A fatal assertion cannot be used in a function that returns a value, so a failed read is
    // recorded and the test goes on with whatever bytes there are.
    EXPECT_EQ(ce::ReadWholeFile(m_dir / "device" / "fs" / relative, bytes), 0) << relative;
    return bytes;
  }
};

TEST_P(ModuleContract, DescriptorIsItsOwnLineOfTheList) {
  const ModuleDescriptor& module = Module();
  EXPECT_EQ(module.id, GetParam());
  ASSERT_NE(module.menuText, nullptr);
  ASSERT_NE(module.launcherText, nullptr);
  ASSERT_NE(module.pageClass, nullptr);
  // The command opens this module and no other.
  const auto command = LookupHostCommand(module.command);
  ASSERT_TRUE(command);
  EXPECT_EQ(command->action, HostAction::ShowModule);
  EXPECT_EQ(command->arg, module.id);
  // The launcher shows it at its own place with its own image.
  const LauncherEntry& entry = LauncherEntries().at(static_cast<std::size_t>(module.id));
  EXPECT_EQ(entry.moduleId, module.id);
  EXPECT_EQ(entry.image, module.launcherImage);
  EXPECT_STREQ(entry.label, module.launcherText);
  // Report names are unique across the list.
  if (module.HasReport()) {
    ASSERT_NE(module.report.cliName, nullptr);
    // Comparing addresses catches a shared name: the lookup can return just one of the two
    // descriptors, so the test of the other fails.
    EXPECT_EQ(FindModuleByCliName(module.report.cliName), &module);
  }
}

TEST_P(ModuleContract, PageBuildsFromItsTemplateOnTheSampleDevice) {
  const ModuleDescriptor& module = Module();
  // A page is made here just to learn whether the module has one; a null result skips the test.
  if (!CreateModulePage(module.id))
    GTEST_SKIP() << ce::WideToUtf8(module.pageClass) << " not built";
  ASSERT_NE(FindDialogTemplate(module.dialogTemplate), nullptr);

  Command(module.command);
  CModulePage* page = m_host->CurrentPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(CurrentModuleId(), module.id);
  EXPECT_EQ(page->TemplateId(), module.dialogTemplate);
  ASSERT_NE(page->GetWindow(), nullptr);
  EXPECT_TRUE(page->GetWindow()->IsShown());
  const std::vector<int> shown = m_frame->Tools().VisibleCommands();
  // Each of the module's commands must be visible, but further visible commands are accepted.
  for (int toolbarCommand : module.toolbarCommands)
    EXPECT_NE(std::find(shown.begin(), shown.end(), toolbarCommand), shown.end()) << toolbarCommand;
  if (module.HasReport()) {
    EXPECT_EQ(DefaultReportFileName(), module.report.fileName);
  }
}

TEST_P(ModuleContract, SaveWritesTheBytesOfTheBatchReport) {
  const ModuleDescriptor& module = Module();
  if (!module.HasReport()) GTEST_SKIP() << "no report";
  if (!CreateModulePage(module.id) || !module.report.IsBuilt())
    GTEST_SKIP() << ce::WideToUtf8(module.pageClass) << " report not built";

  Command(module.command);
  CModulePage* page = m_host->CurrentPage();
  ASSERT_NE(page, nullptr);
  // Reports that show the device's clock compare at one instant.
  ce::Kernel& kernel = m_device->Image().GetKernel();
  kernel.Clock().Set(kernel.GetSystemTimeAsFileTime());
  std::filesystem::create_directories(m_dir / "device" / "fs" / "Contract");
  for (int format : {kReportHtml, kReportXml}) {
    const std::string name = format == kReportHtml ? "report.htm" : "report.xml";
    std::wstring title;
    // The page saves by device path and the test reads the same file by host path:
    // "\Contract\report.htm" is fs/Contract/report.htm in the image folder.
    ASSERT_TRUE(page->SaveReport(module.id, format, L"\\Contract\\" + ce::Utf8ToWide(name), title));
    const std::string saved = DeviceFileBytes("Contract/" + name);
    // The batch run installs its own device; the page's comes back after.
    const std::string batch =
        ReportFileBytes(BatchReportText(module, m_device->Image(), format, L""));
    // This belongs inside the loop, because the XML pass saves from the page again after the HTML
    // pass has run its batch report.
    m_device->Install();
    // Two empty reports would compare equal, so emptiness is checked separately.
    EXPECT_FALSE(saved.empty());
    EXPECT_EQ(saved, batch) << name;
  }
}

// GoogleTest wants parameter names that are unique and free of spaces and punctuation, so page
// classes must still differ once other characters are dropped. The cast is needed because isalnum
// is undefined for negative char values.
std::string ModuleName(const ::testing::TestParamInfo<int>& info) {
  std::string name;
  for (char c : ce::WideToUtf8(FindModule(info.param)->pageClass))
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  return name;
}

// Range leaves out its end value, so the last id tested is kModuleCount - 1.
INSTANTIATE_TEST_SUITE_P(EveryModule, ModuleContract, ::testing::Range(0, kModuleCount),
                         ModuleName);

TEST(ModuleList, FifteenInModuleOrder) {
  ASSERT_EQ(AllModules().size(), static_cast<std::size_t>(kModuleCount));
  // Sets drop duplicates, so a size of 15 below means that no two modules share a command,
  // template or image.
  std::set<int> commands, templates, images;
  for (const ModuleDescriptor* module : AllModules()) {
    commands.insert(module->command);
    templates.insert(module->dialogTemplate);
    images.insert(module->launcherImage);
  }
  EXPECT_EQ(commands.size(), 15u);
  EXPECT_EQ(templates.size(), 15u);
  EXPECT_EQ(images.size(), 15u);
  // Fifteen distinct whole numbers with 0 as the lowest and 14 as the highest leave no gap in the
  // image indexes.
  EXPECT_EQ(*images.begin(), 0);
  EXPECT_EQ(*images.rbegin(), 14);
  // The ids just outside either end of the list must give null.
  EXPECT_EQ(FindModule(-1), nullptr);
  EXPECT_EQ(FindModule(kModuleCount), nullptr);
}

}  // namespace
}  // namespace korvane::test
