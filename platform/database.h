// Object-store database services: find-first/next over the databases of
// the object store, their information records, and the mounted volumes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/device_json.h"
#include "platform/error.h"
#include "platform/time_types.h"

namespace ce {

using CEOID = DWORD;
using CEPROPID = DWORD;

inline constexpr std::uint16_t OBJTYPE_INVALID = 0;
inline constexpr std::uint16_t OBJTYPE_FILE = 1;
inline constexpr std::uint16_t OBJTYPE_DIRECTORY = 2;
inline constexpr std::uint16_t OBJTYPE_DATABASE = 3;
inline constexpr std::uint16_t OBJTYPE_RECORD = 4;

inline constexpr DWORD CEDB_VALIDNAME = 0x0001;
inline constexpr DWORD CEDB_VALIDTYPE = 0x0002;
inline constexpr DWORD CEDB_VALIDSORTSPEC = 0x0004;
inline constexpr DWORD CEDB_VALIDMODTIME = 0x0008;

inline constexpr DWORD CEDB_SORT_DESCENDING = 0x0001;
inline constexpr DWORD CEDB_SORT_CASEINSENSITIVE = 0x0002;
inline constexpr DWORD CEDB_SORT_UNKNOWNFIRST = 0x0004;

inline constexpr std::size_t CEDB_MAXDBASENAMELEN = 32;
inline constexpr std::size_t CEDB_MAXSORTORDER = 4;
inline constexpr std::size_t CEDB_MAXVOLUMENAMELEN = 255;

struct SORTORDERSPEC {
  CEPROPID propid = 0;  // high word: property number, low word: value type
  DWORD dwFlags = 0;
};

struct CEDBASEINFO {
  DWORD dwFlags = 0;
  std::wstring szDbaseName;  // at most 31 characters
  DWORD dwDbaseType = 0;
  std::uint16_t wNumRecords = 0;
  std::uint16_t wNumSortOrder = 0;
  DWORD dwSize = 0;
  FILETIME ftLastModified;
  std::array<SORTORDERSPEC, CEDB_MAXSORTORDER> rgSortSpecs{};
};

struct CEOIDINFO {
  std::uint16_t wObjType = OBJTYPE_INVALID;
  CEDBASEINFO infDatabase;  // when wObjType is OBJTYPE_DATABASE
};

// A mounted volume's identifier; all bytes 0xFF is the invalid GUID that
// starts an enumeration.
struct CEGUID {
  std::array<DWORD, 4> Data{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  static CEGUID Invalid() { return {}; }
  friend bool operator==(const CEGUID&, const CEGUID&) = default;
};

// CeFindFirstDatabase's search handle; the matching object ids are taken
// when it is opened. Closes when destroyed (CloseHandle).
class DatabaseFind {
 public:
  DatabaseFind() = default;
  explicit DatabaseFind(std::vector<CEOID> oids) : oids_(std::move(oids)), valid_(true) {}
  bool IsValid() const { return valid_; }
  explicit operator bool() const { return valid_; }
  void Close() { valid_ = false; }

 private:
  friend class DatabaseStore;
  std::vector<CEOID> oids_;
  std::size_t next_ = 0;
  bool valid_ = false;
};

class DatabaseStore {
 public:
  DatabaseStore(std::optional<DatabasesDesc> databases, FaultTable& faults);

  // The object store's databases of `type` (0 = every type), in the
  // image's order. An invalid handle and ERROR_NOT_SUPPORTED when the image
  // has no databases.
  DatabaseFind CeFindFirstDatabase(DWORD type);
  // The next object id; 0 at the end with ERROR_NO_MORE_ITEMS (and
  // ERROR_INVALID_HANDLE for an invalid handle).
  CEOID CeFindNextDatabase(DatabaseFind& find);
  // FALSE with ERROR_INVALID_PARAMETER for an unknown object id.
  bool CeOidGetInfo(CEOID oid, CEOIDINFO& info);
  // From CEGUID::Invalid(): TRUE and the next mounted volume's name (cut to
  // max_chars characters), updating `guid`; FALSE with ERROR_NO_MORE_ITEMS
  // at the end, ERROR_NOT_SUPPORTED when the image has no databases.
  bool CeEnumDBVolumes(CEGUID& guid, std::wstring& name, std::size_t max_chars = 255);

 private:
  const DatabaseDesc* FindDatabase(CEOID oid) const;

  std::optional<DatabasesDesc> databases_;
  FaultTable& faults_;
};

}  // namespace ce
