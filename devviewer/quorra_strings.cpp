/*
 * Maps string numbers to the viewer's texts; the keys must match the constants in ids, and strings
 * 3 and 1 also form the single-instance mutex name, so changing either text changes that name.
 */
#include "devviewer/quorra_strings.h"

#include <map>

namespace quorra {

std::wstring LoadQuorraString(int id) {
  // Built once, on the first call, and shared by later ones.
  static const std::map<int, std::wstring> kTable = {
      {1, L"Vell Device Manager"},
      {3, L"QUORRA"},
      {302, L"Audio Devices"},
      {303, L"Audio Compression Codecs"},
      {304, L"Ports (COM)"},
      {306, L"Network Adapters"},
      {307, L"Disk Drives"},
      {308, L"Other devices"},
      {309, L"Standard Input Panel"},
      {310, L"Serial Port"},
      {311, L"Standard Modem"},
      {312, L"Standard Infrared Adapter"},
      {313, L"Unknown Serial Device"},
      {314, L"Wave Audio Device"},
      {315, L"Wave API Manager"},
      {316, L"Standard Disk Drive"},
      {317, L"Network Adapter"},
      {318, L"Other Device"},
      {319, L"Serial Ports"},
      {320, L"Modems"},
      {321, L"Infrared Adapters"},
      {322, L"Unknown Serial Devices"},
      {323, L"Modems"},
      {324, L"Infrared Devices"},
      {325, L"External Modem"},
      {326, L"SCSI Disk Drive"},
      {40007, L"View"},
      {40008, L"Device IDs"},
      {40009, L"Sockets"},
      {40011, L"PCMCIA"},
      {40012, L"Built-In"},
      {40013, L"Input Panels"},
      {40014, L"Standard Pocket PC system"},
  };
  auto it = kTable.find(id);
  // An unknown id gives an empty string, so 305 yields no text while 306 yields "Network
  // Adapters".
  return it == kTable.end() ? std::wstring() : it->second;
}

}  // namespace quorra
