// Version blocks in shapes other writers produce, built node by node.
#include <gtest/gtest.h>

#include "platform/text.h"
#include "platform/version_info.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Pad4(Bytes& b) { b.resize((b.size() + 3) & ~std::size_t{3}, 0); }

// A node with explicit header fields; wLength is the node's real size
// unless `length` overrides it.
Bytes Node(const std::wstring& key, std::uint16_t type, std::uint16_t value_length,
           const Bytes& value, const std::vector<Bytes>& children = {}, int length = -1) {
  Bytes b(6, 0);
  const Bytes k = ce::WideToUtf16Le(key, true);
  b.insert(b.end(), k.begin(), k.end());
  Pad4(b);
  b.insert(b.end(), value.begin(), value.end());
  for (const Bytes& c : children) {
    Pad4(b);
    b.insert(b.end(), c.begin(), c.end());
  }
  const std::size_t n = length < 0 ? b.size() : std::size_t(length);
  b[0] = std::uint8_t(n), b[1] = std::uint8_t(n >> 8);
  b[2] = std::uint8_t(value_length), b[3] = std::uint8_t(value_length >> 8);
  b[4] = std::uint8_t(type);
  return b;
}

Bytes Text(const std::wstring& s) { return ce::WideToUtf16Le(s, true); }

Bytes Fixed(std::uint32_t signature = ce::VS_FFI_SIGNATURE) {
  Bytes b(52, 0);
  for (int i = 0; i < 4; ++i) b[i] = std::uint8_t(signature >> (8 * i));
  b[10] = 3;  // file version MS = 0x00030000
  b[12] = 9;  // file version LS = 0x00000009
  return b;
}

Bytes Block(const std::vector<Bytes>& strings, const Bytes& fixed = Fixed()) {
  return Node(L"VS_VERSION_INFO", 0, std::uint16_t(fixed.size()), fixed,
              {Node(L"StringFileInfo", 1, 0, {}, {Node(L"040904b0", 1, 0, {}, strings)})});
}

TEST(VersionBlock, StringValueLengthsInEveryConvention) {
  const Bytes block = Block({
      Node(L"Chars", 1, 3, Text(L"ab")),           // characters with the NUL, then padding
      Node(L"NoNul", 1, 3, Text(L"abc")),          // characters without it
      Node(L"Bytes", 1, 8, Text(L"abc")),          // bytes, in a text node
      Node(L"Binary", 0, 8, Text(L"abc")),         // bytes, in a binary node
      Node(L"Zero", 1, 0, {}),                     // empty, no value stored
      Node(L"ZeroButText", 1, 0, Text(L"stale")),  // the length says empty
      Node(L"TooLong", 1, 900, Text(L"xyz")),      // longer than its node
  });
  const auto d = ce::ParseVersionBlock(block);
  ASSERT_TRUE(d);
  ASSERT_EQ(d->string_tables.size(), 1u);
  EXPECT_EQ(d->string_tables[0].key, L"040904b0");
  using P = std::pair<std::wstring, std::wstring>;
  EXPECT_EQ(d->string_tables[0].strings, (std::vector<P>{{L"Chars", L"ab"},
                                                         {L"NoNul", L"abc"},
                                                         {L"Bytes", L"abc"},
                                                         {L"Binary", L"abc"},
                                                         {L"Zero", L""},
                                                         {L"ZeroButText", L""},
                                                         {L"TooLong", L"xyz"}}));
  EXPECT_EQ(d->fixed->FileVersionText(), L"3.0.0.9");
  EXPECT_EQ(ce::VerQueryString(block, L"\\StringFileInfo\\040904B0\\TooLong"), L"xyz");
  const auto too_long = ce::VerQueryValue(block, L"\\StringFileInfo\\040904B0\\TooLong");
  ASSERT_TRUE(too_long);
  EXPECT_EQ(too_long->length, 4u);  // cut at the NUL, not the stored 900
}

TEST(VersionBlock, FixedPartMustCarryItsSignature) {
  for (const Bytes& fixed : {Bytes{}, Fixed(0x12345678), Bytes(20, 0xBD)}) {
    const Bytes block = Block({Node(L"A", 1, 2, Text(L"b"))}, fixed);
    const auto d = ce::ParseVersionBlock(block);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->fixed);
    EXPECT_FALSE(ce::VerQueryFixed(block));
    EXPECT_EQ(d->string_tables.at(0).strings.size(), 1u);  // the strings are still found
  }
}

TEST(VersionBlock, WhatIsNotABlock) {
  const Bytes good = Block({});
  Bytes no_terminator = Node(L"VS_VERSION_INFO", 0, 0, {});
  no_terminator.resize(6 + 30);  // key cut before its NUL
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {{"empty", {}},
               {"header only", Bytes(good.begin(), good.begin() + 6)},
               {"other key", Node(L"VS_VERSION_INFX", 0, 0, {})},
               {"no key terminator", no_terminator},
               {"wLength below the header", Node(L"VS_VERSION_INFO", 0, 0, {}, {}, 4)}};
  for (const auto& c : cases) {
    EXPECT_FALSE(ce::ParseVersionBlock(c.bytes)) << c.name;
    EXPECT_FALSE(ce::VerQueryValue(c.bytes, L"\\")) << c.name;
  }
}

// A String whose own wLength is 0 ends its table there; the walk of the
// levels above goes on.
TEST(VersionBlock, ZeroLengthStringEndsItsTable) {
  const Bytes var =
      Node(L"VarFileInfo", 1, 0, {}, {Node(L"Translation", 0, 4, {0x09, 0x04, 0xB0, 0x04})});
  const Bytes sfi =
      Node(L"StringFileInfo", 1, 0, {},
           {Node(L"040904b0", 1, 0, {},
                 {Node(L"First", 1, 2, Text(L"1")), Node(L"Bad", 1, 2, Text(L"2"), {}, 0),
                  Node(L"Lost", 1, 2, Text(L"3"))})});
  const Bytes block = Node(L"VS_VERSION_INFO", 0, 52, Fixed(), {sfi, var});
  const auto d = ce::ParseVersionBlock(block);
  ASSERT_TRUE(d);
  using P = std::pair<std::wstring, std::wstring>;
  EXPECT_EQ(d->string_tables.at(0).strings, (std::vector<P>{{L"First", L"1"}}));
  EXPECT_EQ(d->translations, std::vector<ce::DWORD>{0x04B00409});
}

}  // namespace
