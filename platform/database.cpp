/*
 * Answers database queries from the image's description and reports failures through SetLastError.
 * CeFindFirstDatabase copies the matching ids into a handle, CeFindNextDatabase hands them out one
 * by one, and CeOidGetInfo turns an id into a record. CeEnumDBVolumes walks the volumes
 * separately, with its position kept in the caller's GUID. Each of these calls asks the fault
 * table for an error before it looks at the databases.
 */
#include "platform/database.h"

#include <algorithm>

namespace ce {

namespace {

bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

}  // namespace

DatabaseStore::DatabaseStore(std::optional<DatabasesDesc> databases, FaultTable& faults)
    : databases_(std::move(databases)), faults_(faults) {}

DatabaseFind DatabaseStore::CeFindFirstDatabase(DWORD type) {
  if (auto e = faults_.Check("CeFindFirstDatabase")) {
    Fail(*e);
    return {};
  }
  if (!databases_) {
    Fail(ERROR_NOT_SUPPORTED);
    return {};
  }
  std::vector<CEOID> oids;
  for (const auto& d : databases_->object_store) {
    // A database without a type is listed just for type 0. No match still gives a valid handle,
    // whose first step reports ERROR_NO_MORE_ITEMS.
    if (type == 0 || (d.type && *d.type == type)) oids.push_back(d.oid);
  }
  return DatabaseFind(std::move(oids));
}

CEOID DatabaseStore::CeFindNextDatabase(DatabaseFind& find) {
  if (!find.valid_) {
    Fail(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (auto e = faults_.CheckStep("CeFindNextDatabase", find.next_)) {
    Fail(*e);
    return 0;
  }
  if (find.next_ >= find.oids_.size()) {
    Fail(ERROR_NO_MORE_ITEMS);
    return 0;
  }
  return find.oids_[find.next_++];
}

const DatabaseDesc* DatabaseStore::FindDatabase(CEOID oid) const {
  if (!databases_ || oid == 0) return nullptr;
  for (const auto& d : databases_->object_store) {
    if (d.oid == oid) return &d;
  }
  // Databases on mounted volumes are found by id too, though CeFindFirstDatabase does not list
  // them.
  for (const auto& v : databases_->volumes) {
    for (const auto& d : v.databases) {
      if (d.oid == oid) return &d;
    }
  }
  return nullptr;
}

bool DatabaseStore::CeOidGetInfo(CEOID oid, CEOIDINFO& info) {
  if (auto e = faults_.Check("CeOidGetInfo")) return Fail(*e);
  const DatabaseDesc* d = FindDatabase(oid);
  if (!d) return Fail(ERROR_INVALID_PARAMETER);
  // Cleared once the id is known, so a failed call leaves the caller's record as it was.
  info = CEOIDINFO{};
  info.wObjType = OBJTYPE_DATABASE;
  CEDBASEINFO& db = info.infDatabase;
  db.dwFlags = CEDB_VALIDNAME | CEDB_VALIDSORTSPEC | CEDB_VALIDMODTIME;
  if (d->type) {
    db.dwFlags |= CEDB_VALIDTYPE;
    db.dwDbaseType = *d->type;
  }
  db.szDbaseName = d->name.substr(0, CEDB_MAXDBASENAMELEN - 1);
  db.wNumRecords = d->records;
  db.dwSize = d->size;
  db.ftLastModified = d->last_change;
  // Six sort orders in the image are reported as four, the size of rgSortSpecs.
  std::size_t count = std::min(d->sort_orders.size(), CEDB_MAXSORTORDER);
  db.wNumSortOrder = static_cast<std::uint16_t>(count);
  for (std::size_t i = 0; i < count; ++i) {
    db.rgSortSpecs[i] = SORTORDERSPEC{d->sort_orders[i].property, d->sort_orders[i].flags};
  }
  return true;
}

bool DatabaseStore::CeEnumDBVolumes(CEGUID& guid, std::wstring& name, std::size_t max_chars) {
  if (auto e = faults_.Check("CeEnumDBVolumes")) return Fail(*e);
  if (!databases_) return Fail(ERROR_NOT_SUPPORTED);
  // A volume's identifier holds its position, so the walk needs no state.
  std::size_t next = 0;
  if (!(guid == CEGUID::Invalid())) {
    if (guid.Data[1] != 0x564F4C00 || guid.Data[2] != 0 || guid.Data[3] != 0) {
      return Fail(ERROR_INVALID_PARAMETER);
    }
    // After volume 0 the GUID has 0 in Data[0], so the next call gives volume 1.
    next = guid.Data[0] + 1;
  }
  if (next >= databases_->volumes.size()) return Fail(ERROR_NO_MORE_ITEMS);
  guid.Data = {static_cast<DWORD>(next), 0x564F4C00, 0, 0};
  name = databases_->volumes[next].name.substr(0, max_chars);
  return true;
}

}  // namespace ce
