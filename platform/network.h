// IP-helper services over the image's `network` section: the interface
// count, the interface table and per-interface rows. Byte counters advance
// with the device clock at the image's rates. Thread-safe: a device change
// replaces the interfaces while the user-interface thread reads them.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/device_json.h"
#include "platform/error.h"

namespace ce {

class SystemClock;

inline constexpr DWORD NO_ERROR = 0;
inline constexpr std::size_t MAX_ADAPTER_NAME = 128;
inline constexpr std::size_t MAXLEN_PHYSADDR = 8;

// One entry of GetInterfaceInfo's table; 4 + 2 * 128 bytes on the device.
struct IP_ADAPTER_INDEX_MAP {
  DWORD Index = 0;
  std::wstring Name;  // at most 127 characters
};
inline constexpr DWORD kAdapterIndexMapBytes = 4 + 2 * MAX_ADAPTER_NAME;

inline constexpr DWORD MIB_IF_TYPE_OTHER = 1;
inline constexpr DWORD MIB_IF_TYPE_ETHERNET = 6;
inline constexpr DWORD MIB_IF_TYPE_TOKENRING = 9;
inline constexpr DWORD MIB_IF_TYPE_FDDI = 15;
inline constexpr DWORD MIB_IF_TYPE_PPP = 23;
inline constexpr DWORD MIB_IF_TYPE_LOOPBACK = 24;
inline constexpr DWORD MIB_IF_TYPE_SLIP = 28;

struct MIB_IFROW {
  std::wstring wszName;
  DWORD dwIndex = 0;  // in: the interface to read
  DWORD dwType = 0;
  DWORD dwMtu = 0;
  DWORD dwSpeed = 0;  // bits per second
  DWORD dwPhysAddrLen = 0;
  std::array<std::uint8_t, MAXLEN_PHYSADDR> bPhysAddr{};
  DWORD dwAdminStatus = 0;
  DWORD dwOperStatus = 0;
  DWORD dwLastChange = 0;
  DWORD dwInOctets = 0;
  DWORD dwInUcastPkts = 0;
  DWORD dwInNUcastPkts = 0;
  DWORD dwInDiscards = 0;
  DWORD dwInErrors = 0;
  DWORD dwInUnknownProtos = 0;
  DWORD dwOutOctets = 0;
  DWORD dwOutUcastPkts = 0;
  DWORD dwOutNUcastPkts = 0;
  DWORD dwOutDiscards = 0;
  DWORD dwOutErrors = 0;
  DWORD dwOutQLen = 0;
  DWORD dwDescrLen = 0;
  std::string bDescr;  // single-byte description
};

class Network {
 public:
  Network(std::optional<std::vector<InterfaceDesc>> interfaces, const SystemClock& clock,
          FaultTable& faults);
  // Virtual so the host device answers from the machine's own interfaces.
  virtual ~Network() = default;
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;

  // The results are the functions' error codes (NO_ERROR on success), as
  // the IP helper returns them; the thread's last error is set alike.

  // ERROR_NOT_SUPPORTED when the image has no network.
  virtual DWORD GetNumberOfInterfaces(DWORD* count);
  // With `table` null or *size below the bytes needed (4 + 260 per entry):
  // ERROR_INSUFFICIENT_BUFFER and the needed size in *size. Otherwise fills
  // the table in the image's order. ERROR_INVALID_PARAMETER for a null size.
  virtual DWORD GetInterfaceInfo(std::vector<IP_ADAPTER_INDEX_MAP>* table, DWORD* size);
  // Reads the row of row.dwIndex; ERROR_INVALID_DATA for an unknown index.
  virtual DWORD GetIfEntry(MIB_IFROW& row);

  // An adapter plugged in or taken out: the interfaces from now on. The
  // counters keep counting from the time the image was opened.
  void Update(std::optional<std::vector<InterfaceDesc>> interfaces);

 private:
  mutable std::mutex mutex_;
  std::optional<std::vector<InterfaceDesc>> interfaces_;
  const SystemClock& clock_;
  FaultTable& faults_;
  std::uint64_t opened_ = 0;  // FILETIME value when the image was opened
};

}  // namespace ce
