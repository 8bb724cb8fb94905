/*
 * Checks the network calls against interfaces from a device description, a clock and a fault
 * table. The fixture loads the "full" image and builds one Network over its interfaces, so
 * expected names, indexes and counters come from that image's device.json. Advancing the shared
 * clock is what moves the counters between two reads of a row. The last test builds its own small
 * networks to tell a missing interface list from an empty one, and to inject a failure.
 */
#include "platform/network.h"

#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "tests/platform/device_fixture.h"

namespace ce {
namespace {

class NetworkTest : public ::testing::Test {
 protected:
  std::optional<DeviceDescription> Load() {
    std::vector<ParseError> errors;
    return LoadDeviceJson(devtest::FixtureImage("full") / "device.json", &errors);
  }
  // Members initialize in declaration order: clock_ and net_ read desc_, and net_ also takes
  // clock_ and faults_, so it must stay last.
  DeviceDescription desc_ = *Load();
  FaultTable faults_;
  SystemClock clock_{*desc_.system.now, false};
  Network net_{desc_.network, clock_, faults_};
};

TEST_F(NetworkTest, InterfaceTableNeedsTheSizeItAsksFor) {
  DWORD count = 0;
  EXPECT_EQ(net_.GetNumberOfInterfaces(&count), NO_ERROR);
  EXPECT_EQ(count, 2u);

  DWORD size = 0;
  EXPECT_EQ(net_.GetInterfaceInfo(nullptr, &size), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // 4 bytes plus 260 for each of two interfaces: 524.
  EXPECT_EQ(size, 4u + 2u * 260u);
  std::vector<IP_ADAPTER_INDEX_MAP> table;
  // One byte short, 523, in its own variable so that size still holds 524 for the call that
  // succeeds.
  DWORD small = size - 1;
  EXPECT_EQ(net_.GetInterfaceInfo(&table, &small), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_TRUE(table.empty());
  ASSERT_EQ(net_.GetInterfaceInfo(&table, &size), NO_ERROR);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].Name, L"CISCO1");
  EXPECT_EQ(table[0].Index, 2u);
  EXPECT_EQ(table[1].Name, L"PPP_PEER");
  EXPECT_EQ(net_.GetInterfaceInfo(&table, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(NetworkTest, RowsCarryTypeSpeedAddressAndMovingCounters) {
  MIB_IFROW row;
  row.dwIndex = 2;
  ASSERT_EQ(net_.GetIfEntry(row), NO_ERROR);
  EXPECT_EQ(row.dwType, MIB_IF_TYPE_ETHERNET);
  EXPECT_EQ(row.dwSpeed, 11000000u);
  ASSERT_EQ(row.dwPhysAddrLen, 6u);
  EXPECT_EQ(row.bPhysAddr[0], 0x00);
  EXPECT_EQ(row.bPhysAddr[5], 0xC3);
  EXPECT_EQ(row.dwInOctets, 1000u);
  EXPECT_EQ(row.dwOutOctets, 4294967290u);

  clock_.Advance(std::chrono::seconds(10));
  row = MIB_IFROW{};
  row.dwIndex = 2;
  ASSERT_EQ(net_.GetIfEntry(row), NO_ERROR);
  // 20480 more in 10 seconds is 2048 a second.
  EXPECT_EQ(row.dwInOctets, 1000u + 20480u);
  // 100 more in 10 seconds: 6 reach 2^32, leaving 94.
  EXPECT_EQ(row.dwOutOctets, 94u);  // 32-bit counters wrap

  // The row is not cleared here, so the zero address length below must overwrite the earlier 6.
  row.dwIndex = 3;
  ASSERT_EQ(net_.GetIfEntry(row), NO_ERROR);
  EXPECT_EQ(row.dwType, MIB_IF_TYPE_PPP);
  EXPECT_EQ(row.dwInOctets, 0u);  // no rate: stands still
  EXPECT_EQ(row.dwPhysAddrLen, 0u);

  row.dwIndex = 9;
  EXPECT_EQ(net_.GetIfEntry(row), static_cast<DWORD>(ERROR_INVALID_DATA));
}

TEST(Network, MissingSectionAndFaults) {
  FaultTable faults;
  SystemClock clock;
  Network none(std::nullopt, clock, faults);
  DWORD count = 7, size = 0;
  EXPECT_EQ(none.GetNumberOfInterfaces(&count), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(none.GetInterfaceInfo(nullptr, &size), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));

  Network empty(std::vector<InterfaceDesc>{}, clock, faults);
  EXPECT_EQ(empty.GetNumberOfInterfaces(&count), NO_ERROR);
  EXPECT_EQ(count, 0u);

  // The 1 lets one call through before the error starts.
  FaultTable failing(FaultMap{{"GetIfEntry", {ERROR_NOT_READY, 1}}});
  InterfaceDesc one;
  one.name = L"NE20001";
  one.index = 1;
  Network flaky(std::vector<InterfaceDesc>{one}, clock, failing);
  MIB_IFROW row;
  row.dwIndex = 1;
  EXPECT_EQ(flaky.GetIfEntry(row), NO_ERROR);
  EXPECT_EQ(flaky.GetIfEntry(row), static_cast<DWORD>(ERROR_NOT_READY));
}

}  // namespace
}  // namespace ce
