// CNetworkPage: module 12, the TCP/IP settings of one network connection
// (IP address, subnet mask, gateway, DNS, WINS and DHCP servers, MAC
// address) with a traffic icon that lights up while data moves. With two or
// more connections the host shows the page in its tab strip, one tab a
// connection, and the page shows the selected one. "Details" opens the
// connection's type, speed and byte counts.
#pragma once

#include <wx/timer.h>

#include <map>
#include <memory>
#include <string>

#include "framework/module_page.h"
#include "modules/system/network_adapters.h"
#include "modules/system/network_traffic.h"

namespace korvane {

class CTrafficIcon;

class CNetworkPage : public CModulePage {
 public:
  static constexpr int kTemplate = 195;
  static constexpr int kGroup = 1025;
  static constexpr int kTrafficIconId = 1034;
  static constexpr int kTitle = 1045;
  static constexpr int kIpAddress = 1049;
  static constexpr int kSubnetMask = 1050;
  static constexpr int kGateway = 1048;
  static constexpr int kDnsServer = 1011;
  static constexpr int kWinsServer = 1046;
  static constexpr int kDhcpServer = 1047;
  static constexpr int kMacAddress = 1051;
  static constexpr int kMacLabel = 1033;
  static constexpr int kSettingsLink = 1007;
  static constexpr int kDetailsLink = 1008;
  static constexpr int kTrafficTimerId = 9998;
  static constexpr int kTrafficTimerMs = 1000;
  static constexpr int kNetworkApplet = 17;

  CNetworkPage();
  ~CNetworkPage() override;

  int ConnectionCount() override;
  void Refresh(bool reload) override;
  void SelectTab(int tab) override;
  void Activate(bool active) override;
  bool SelectItem(const std::wstring& key) override;
  int ShownTab() const override { return m_nCurrent; }
  bool SaveReport(int moduleId, int format, const std::wstring& path, std::wstring& title) override;

  // Command 1007: the Control Panel's network applet.
  void OnNetworkSettings();
  // Command 1008: the Details dialog of the connection shown.
  void OnDetails();
  // Timer 9998: the traffic state of the connection shown.
  void OnTrafficTimer();

  const NetAdapterList& Records() const { return *m_records; }
  int CurrentIndex() const { return m_nCurrent; }
  int TrafficState() const;
  bool IsTrafficTimerRunning() const { return m_timer.IsRunning(); }
  bool IsCompact() const { return m_bCompact; }
  bool IsDetailsEnabled() const;
  std::wstring ValueText(int id) const;

 protected:
  void OnInitDialog() override;

 private:
  void Collect();
  void ShowFields(const NetAdapter* adapter);
  void SetText(int id, const std::wstring& text);
  void EnableDetails(bool enable);
  void StartTrafficTimer();
  void ApplyLayoutRule();
  void MoveRows(bool compact);
  void FitGroupAndLinks();
  ce::Network* Network() const;

  std::unique_ptr<NetAdapterList> m_records;
  int m_nCurrent = 0;
  // The count of the last refresh; -1 before the first one.
  int m_nLastCount = -1;
  bool m_bCompact = false;
  bool m_bDetailsOpen = false;
  std::map<int, wxPoint> m_initialPositions;  // of the rows the compact layout moves
  TrafficMeter m_meter;
  int m_nTrafficState = kTrafficIdle;
  CTrafficIcon* m_pIcon = nullptr;
  wxTimer m_timer;
};

}  // namespace korvane
