// CNetDetailsDlg: "Network Details" (template 157), opened from the Network
// page's "Details" link for the connection shown: its type, speed and the
// bytes sent and received so far, with the traffic icon. The counts are read
// again every second by the dialog's own timer.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <map>
#include <optional>
#include <string>

#include "modules/system/network_adapters.h"
#include "modules/system/network_traffic.h"

namespace korvane {

class CTrafficIcon;

class CNetDetailsDlg : public wxDialog {
 public:
  static constexpr int kTemplate = 157;
  static constexpr int kGroup = 1035;
  static constexpr int kTrafficIconId = 1034;
  static constexpr int kTitle = 1015;
  static constexpr int kType = 1041;
  static constexpr int kSpeed = 1026;
  static constexpr int kSent = 1024;
  static constexpr int kReceived = 1025;
  static constexpr int kClose = 1048;
  static constexpr int kTimerId = 9999;
  static constexpr int kTimerMs = 1000;

  // `adapter` null: a dialog for no connection, every value "(n/a)".
  // `network` is read on every tick; null reads nothing.
  CNetDetailsDlg(wxWindow* parent, const NetAdapter* adapter, ce::Network* network);
  ~CNetDetailsDlg() override;

  // Timer 9999: reads the counters and updates the values and the icon.
  void OnTimer();
  // The "Close" link.
  void OnClose();

  std::wstring ValueText(int id) const;
  CTrafficIcon* TrafficIcon() const { return m_pIcon; }
  bool IsTimerRunning() const { return m_timer.IsRunning(); }

 private:
  // The connection's figures read again (at start and every second).
  void ShowFigures();
  void ShowNoConnection();
  void ShowConnection(const ce::MIB_IFROW& row);
  // Writes `text` only when the label shows something else (no flicker).
  void SetValue(int id, const std::wstring& text);

  std::optional<NetAdapter> m_adapter;
  ce::Network* m_pNetwork = nullptr;
  TrafficMeter m_meter;
  std::map<int, wxWindow*> m_controls;
  CTrafficIcon* m_pIcon = nullptr;
  wxTimer m_timer;
};

}  // namespace korvane
