/*
 * Answers interface queries from a list held in memory. Each query first consults the fault table,
 * which can end it with an error code, then takes the mutex and reads the list. An absent list
 * means no network support, whereas an empty one is a network with zero interfaces. Byte counters
 * are not stored but computed on request from the time elapsed since construction.
 */
#include "platform/network.h"

#include <algorithm>

#include "platform/kernel.h"

namespace ce {

namespace {

// Success leaves the thread's last error as it was.
DWORD Result(DWORD code) {
  if (code != NO_ERROR) SetLastError(code);
  return code;
}

// A counter that started at `base` and grows by `rate` a second, wrapping
// at 2^32 as the device's 32-bit counters do.
DWORD Counter(DWORD base, DWORD rate, std::uint64_t seconds) {
  // The product is formed in 64 bits and the cast keeps the low 32: base 4,294,967,290 with rate
  // 10 reads 4 after one second.
  return static_cast<DWORD>(base + static_cast<std::uint64_t>(rate) * seconds);
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
  return out;
}

}  // namespace

// Keeps references to the clock and the fault table, so both must outlive this object.
Network::Network(std::optional<std::vector<InterfaceDesc>> interfaces, const SystemClock& clock,
                 FaultTable& faults)
    : interfaces_(std::move(interfaces)),
      clock_(clock),
      faults_(faults),
      opened_(clock.Now().Value()) {}

DWORD Network::GetNumberOfInterfaces(DWORD* count) {
  if (!count) return Result(ERROR_INVALID_PARAMETER);
  if (auto e = faults_.Check("GetNumberOfInterfaces")) return Result(*e);
  std::lock_guard lock(mutex_);
  if (!interfaces_) return Result(ERROR_NOT_SUPPORTED);
  *count = static_cast<DWORD>(interfaces_->size());
  return NO_ERROR;
}

DWORD Network::GetInterfaceInfo(std::vector<IP_ADAPTER_INDEX_MAP>* table, DWORD* size) {
  if (!size) return Result(ERROR_INVALID_PARAMETER);
  if (auto e = faults_.Check("GetInterfaceInfo")) return Result(*e);
  std::lock_guard lock(mutex_);
  if (!interfaces_) return Result(ERROR_NOT_SUPPORTED);
  // Two interfaces need 4 + 2 * 260 = 524 bytes.
  DWORD needed = 4 + kAdapterIndexMapBytes * static_cast<DWORD>(interfaces_->size());
  if (!table || *size < needed) {
    *size = needed;
    return Result(ERROR_INSUFFICIENT_BUFFER);
  }
  table->clear();
  for (const auto& i : *interfaces_) {
    table->push_back(IP_ADAPTER_INDEX_MAP{i.index, i.name.substr(0, MAX_ADAPTER_NAME - 1)});
  }
  return NO_ERROR;
}

DWORD Network::GetIfEntry(MIB_IFROW& row) {
  if (auto e = faults_.Check("GetIfEntry")) return Result(*e);
  std::lock_guard lock(mutex_);
  if (!interfaces_) return Result(ERROR_NOT_SUPPORTED);
  auto it = std::find_if(interfaces_->begin(), interfaces_->end(),
                         [&](const InterfaceDesc& i) { return i.index == row.dwIndex; });
  if (it == interfaces_->end()) return Result(ERROR_INVALID_DATA);
  std::uint64_t now = clock_.Now().Value();
  // A clock set back before the opening time counts as zero seconds, where unsigned subtraction
  // would give a huge value.
  std::uint64_t seconds = now > opened_ ? (now - opened_) / 10000000ULL : 0;
  // Saved because the reset below clears it. The reset also zeroes the row members that are not
  // filled here.
  DWORD index = row.dwIndex;
  row = MIB_IFROW{};
  row.wszName = it->name;
  row.dwIndex = index;
  row.dwType = it->type;
  row.dwMtu = it->mtu;
  row.dwSpeed = it->speed;
  row.dwPhysAddrLen = static_cast<DWORD>(it->physical_address.size());
  std::copy(it->physical_address.begin(), it->physical_address.end(), row.bPhysAddr.begin());
  row.dwAdminStatus = it->admin_status;
  row.dwOperStatus = it->oper_status;
  row.dwInOctets = Counter(it->in_octets, it->in_rate, seconds);
  row.dwOutOctets = Counter(it->out_octets, it->out_rate, seconds);
  row.bDescr = Narrow(it->description);
  row.dwDescrLen = static_cast<DWORD>(row.bDescr.size());
  return NO_ERROR;
}

void Network::Update(std::optional<std::vector<InterfaceDesc>> interfaces) {
  std::lock_guard lock(mutex_);
  // Passing nullopt makes later queries return ERROR_NOT_SUPPORTED.
  interfaces_ = std::move(interfaces);
}

}  // namespace ce
