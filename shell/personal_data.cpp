#include "shell/personal_data.h"

#include "modules/system/network_adapters.h"
#include "modules/system/sysinfo_report.h"
#include "platform/device_image.h"
#include "platform/text.h"
#include "report/report_writer.h"

namespace korvane {
namespace {

// The lines of a text, each on its own: the HTML report breaks them with
// <br>, the list joins them with ", ".
std::vector<std::wstring> Pieces(const std::wstring& text, std::wstring_view separators) {
  std::vector<std::wstring> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find_first_of(separators, start);
    pieces.push_back(text.substr(start, end == std::wstring::npos ? end : end - start));
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return pieces;
}

// The owner's name and each of its words: a surname also stands in names
// made from it ("Halden_PPC", "Halden-notes"). Initials are too short to
// tell from other words.
void AddOwnerName(const std::wstring& name, ReportRedactor& redactor) {
  constexpr std::size_t kShortestNameWord = 3;
  redactor.Add(PersonalKind::Owner, name);
  for (const std::wstring& word : Pieces(name, L" \t\r\n,."))
    if (word.size() >= kShortestNameWord) redactor.Add(PersonalKind::Owner, word);
}

void AddOwnerRow(const SysInfoItem& item, ReportRedactor& redactor) {
  if (item.name == L"Owner") AddOwnerName(item.value, redactor);
  if (item.name == L"Company") redactor.Add(PersonalKind::Company, item.value);
  if (item.name == L"Telephone") redactor.Add(PersonalKind::Telephone, item.value);
  if (item.name == L"Email") redactor.Add(PersonalKind::Email, item.value);
  if (item.name == L"Address") {
    redactor.Add(PersonalKind::Address, item.value);
    for (const std::wstring& line : Pieces(item.value, L"\r\n"))
      redactor.Add(PersonalKind::Address, line);
    redactor.Add(PersonalKind::Address, JoinAddressLines(item.value));
  }
}

void AddSysInfoValues(ce::DeviceImage& image, ReportRedactor& redactor) {
  const std::unique_ptr<SysInfoReport> report = CollectSysInfoReportOf(image);
  for (const SysInfoBlock& block : report->blocks)
    for (const SysInfoItem& item : block.rows) {
      if (block.category == kSysInfoOwner) AddOwnerRow(item, redactor);
      if (ce::ToLower(item.name).find(L"serial") != std::wstring::npos)
        redactor.Add(PersonalKind::Serial, item.value);
    }
}

// An address that names no host (an unset field) is no one's.
void AddIpAddresses(const std::wstring& text, ReportRedactor& redactor) {
  for (const std::wstring& address : Pieces(text, L" ,;"))
    if (address != L"0.0.0.0") redactor.Add(PersonalKind::Ip, address);
}

void AddNetworkValues(ce::DeviceImage& image, ReportRedactor& redactor) {
  const auto list = CollectNetworkSettings(image.GetNetwork(), image.GetRegistry());
  for (const NetAdapter& adapter : list->adapters) {
    redactor.Add(PersonalKind::Mac, adapter.macAddress);
    for (const std::wstring* text : {&adapter.ipAddress, &adapter.gateway, &adapter.dhcpServer,
                                     &adapter.dnsServer, &adapter.winsServer})
      AddIpAddresses(*text, redactor);
  }
}

// The name the report headings and the XML root carry, and the one the
// image's registry holds when the two differ.
void AddDeviceName(ce::DeviceImage& image, ReportRedactor& redactor) {
  redactor.Add(PersonalKind::Device, DeviceName());
  redactor.Add(PersonalKind::Device, ReadDeviceName(image.GetRegistry()));
}

}  // namespace

ReportRedactor PersonalDataRedactor(ce::DeviceImage& image) {
  ReportRedactor redactor;
  AddSysInfoValues(image, redactor);
  AddNetworkValues(image, redactor);
  AddDeviceName(image, redactor);
  return redactor;
}

}  // namespace korvane
