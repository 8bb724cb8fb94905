/*
 * Reads small JSON texts through JsonReader and checks either the tree of values or the exact
 * refusal that comes back. A reader is built with a nesting limit and can serve many reads. What a
 * read found, good or bad, arrives in one JsonScanResult, so the tests look at the failure kind
 * before they touch the root, which is null after a refusal. Optional hooks turn the reader's
 * steps into path text and receive the elements of one streamed list.
 */
#include "platform/json_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ce {
namespace {

using Failure = JsonScanResult::Failure;

// "a.b[2]": keys joined by dots, indexes in brackets.
std::string DottedPath(std::span<const JsonPathStep> steps) {
  // Builds the text from the outermost step inwards. The steps "a", index 1, index 0, "b" grow as
  // "a", "a[1]", "a[1][0]" and end as "a[1][0].b". A dot is put before a key once there is
  // something to its left, so a key that follows a bracket gets one and a leading key does not.
  std::string path;
  for (const JsonPathStep& step : steps) {
    if (step.in_array) {
      path += "[" + std::to_string(step.index) + "]";
    } else {
      path += (path.empty() ? "" : ".") + std::string(step.key);
    }
  }
  return path;
}

// The kind follows from the spelling and the 64-bit ranges. 18446744073709551615 is the largest
// unsigned value, so one more becomes a float, and so does one less than INT64_MIN. A fraction or
// an exponent makes a float even when the value is whole, as 1e3 and 0.0e+0 show.
TEST(JsonScan, NumbersKeepTheKindTheirSpellingGives) {
  JsonReader reader(64);
  const std::string text =
      "[0, 18446744073709551615, 18446744073709551616, -9223372036854775808,"
      " -9223372036854775809, -0, 1.5, 1e3, 2E-400, 0.0e+0]";
  const JsonScanResult r = reader.Read(text);
  ASSERT_EQ(r.failure, Failure::kNone) << r.message;
  // ASSERT_EQ above leaves the test on a refusal, so the null root of a failed read is not
  // dereferenced here.
  const JsonValue& a = *r.root;
  ASSERT_EQ(a.Size(), 10u);
  EXPECT_TRUE(a[0].IsUnsigned());
  EXPECT_EQ(a[1].Unsigned(), UINT64_MAX);
  EXPECT_TRUE(a[2].IsFloat());  // one past 64 bits
  EXPECT_EQ(a[2].Float(), 18446744073709551616.0);
  EXPECT_EQ(a[3].Kind(), JsonKind::kSigned);
  EXPECT_EQ(a[3].Signed(), INT64_MIN);
  EXPECT_TRUE(a[4].IsFloat());
  EXPECT_EQ(a[5].Kind(), JsonKind::kSigned);  // -0 is a signed zero, not unsigned
  EXPECT_EQ(a[5].Signed(), 0);
  EXPECT_EQ(a[6].Float(), 1.5);
  EXPECT_TRUE(a[7].IsFloat());
  EXPECT_EQ(a[7].Float(), 1000.0);
  EXPECT_EQ(a[8].Float(), 0.0);  // underflow is zero, not an error
  EXPECT_TRUE(a[9].IsFloat());
}

TEST(JsonScan, StringsDecodeEscapesAndSurrogatePairs) {
  JsonReader reader(64);
  // The raw literal passes its backslashes on to the reader, which has to decode them. In the
  // ordinary literal after it the C++ compiler has already turned the \x escapes into UTF-8 bytes,
  // so the reader sees those unescaped. The text is a named variable because the tree can point
  // into it and must not outlive it.
  const std::string text =
      R"(["plain", "\"\\\/\b\f\n\r\t", "\u0041\u00e9\u20ac\ud83d\ude00", "\u0000", )"
      "\"caf\xc3\xa9 \xf0\x9f\x98\x80\"]";
  const JsonScanResult r = reader.Read(text);
  ASSERT_EQ(r.failure, Failure::kNone) << r.message;
  const JsonValue& a = *r.root;
  EXPECT_EQ(a[0].Text(), "plain");
  // Without escapes the text is the input's own bytes.
  EXPECT_GE(a[0].Text().data(), text.data());
  EXPECT_LT(a[0].Text().data(), text.data() + text.size());
  EXPECT_EQ(a[1].Text(), "\"\\/\b\f\n\r\t");
  EXPECT_EQ(a[2].Text(), "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
  // The length is given because a view made from "\0" alone would measure the literal as empty and
  // miss the decoded NUL.
  EXPECT_EQ(a[3].Text(), std::string_view("\0", 1));
  EXPECT_EQ(a[4].Text(), "caf\xc3\xa9 \xf0\x9f\x98\x80");
}

struct Refusal {
  std::string text;
  Failure failure;
  // Bytes read when the fault was noticed, counting the offending one. In "[1 2]" the 2 is the
  // fourth byte, so this is 4; an unclosed string that runs out after five bytes gives 5.
  std::size_t byte;
  // Compared whole, so a change of wording, quoting or punctuation in the reader breaks the case.
  const char* message;
};

// The wording and position are those of the JSON library the writers use
// (the fuzz target json_scan holds the two side by side).
TEST(JsonScan, RefusalsSayWhatAndWhere) {
  // Rows differ in which rule stops the read. The bytes ed a0 80 would spell U+D800; UTF-8 allows
  // nothing above 9f after ed, so the read stops at the second byte and the quoted text ends
  // there. A control character is quoted as <U+0009> instead of raw.
  const Refusal cases[] = {
      {"", Failure::kSyntax, 0,
       "syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
       "literal"},
      {"[1 2]", Failure::kSyntax, 4,
       "syntax error while parsing array - unexpected number literal; expected ']'"},
      {R"({"a" 1})", Failure::kSyntax, 6,
       "syntax error while parsing object separator - unexpected number literal; expected ':'"},
      {R"({"a": 1,})", Failure::kSyntax, 9,
       "syntax error while parsing object key - unexpected '}'; expected string literal"},
      {R"({"a": tru})", Failure::kSyntax, 10,
       "syntax error while parsing value - invalid literal; last read: '\"a\": tru}'"},
      {"{} x", Failure::kSyntax, 4,
       "syntax error while parsing value - invalid literal; last read: '{} x'; expected end of "
       "input"},
      {"[-]", Failure::kSyntax, 3,
       "syntax error while parsing value - invalid number; expected digit after '-'; last read: "
       "'-]'"},
      {"[1.]", Failure::kSyntax, 4,
       "syntax error while parsing value - invalid number; expected digit after '.'; last read: "
       "'1.]'"},
      {"[\"a\tb\"]", Failure::kSyntax, 4,
       "syntax error while parsing value - invalid string: control character U+0009 (HT) must be "
       "escaped to \\u0009 or \\t; last read: '\"a<U+0009>'"},
      {R"(["\x"])", Failure::kSyntax, 4,
       "syntax error while parsing value - invalid string: forbidden character after backslash; "
       "last read: '\"\\x'"},
      {R"(["\u12g4"])", Failure::kSyntax, 7,
       "syntax error while parsing value - invalid string: '\\u' must be followed by 4 hex "
       "digits; last read: '\"\\u12g'"},
      {R"(["\ud800"])", Failure::kSyntax, 9,
       "syntax error while parsing value - invalid string: surrogate U+D800..U+DBFF must be "
       "followed by U+DC00..U+DFFF; last read: '\"\\ud800\"'"},
      {R"(["\udc00"])", Failure::kSyntax, 8,
       "syntax error while parsing value - invalid string: surrogate U+DC00..U+DFFF must follow "
       "U+D800..U+DBFF; last read: '\"\\udc00'"},
      {"[\"\xc3\x28\"]", Failure::kSyntax, 4,
       "syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last read: "
       "'\"\xc3('"},
      {"[\"\xed\xa0\x80\"]", Failure::kSyntax, 4,  // an encoded surrogate
       "syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last read: "
       "'\"\xed\xa0'"},
      {"[\"abc", Failure::kSyntax, 5,
       "syntax error while parsing value - invalid string: missing closing quote; last read: "
       "'\"abc'"},
      {"\xef\xbb{}", Failure::kSyntax, 3,
       "syntax error while parsing value - invalid BOM; must be 0xEF 0xBB 0xBF if given; last "
       "read: '\xef\xbb{'"},
      {"// no comments\n{}", Failure::kSyntax, 1,
       "syntax error while parsing value - invalid literal; last read: '/'"},
      {"[1e999]", Failure::kNumberOverflow, 0, "number overflow parsing '1e999'"},
  };
  // One reader takes every row, so a refused text must leave nothing behind that changes the next
  // result.
  JsonReader reader(64);
  for (const Refusal& c : cases) {
    const JsonScanResult r = reader.Read(c.text);
    EXPECT_EQ(r.failure, c.failure) << c.text;
    EXPECT_EQ(r.root, nullptr) << c.text;
    EXPECT_EQ(r.message, c.message) << c.text;
    // The position is compared for syntax errors alone; the 0 in the overflow row is just a
    // filler.
    if (c.failure == Failure::kSyntax) {
      EXPECT_EQ(r.byte, c.byte) << c.text;
    }
  }
}

TEST(JsonScan, WhatTheWritersLibraryAcceptsIsAccepted) {
  JsonReader reader(64);
  // The length 17 counts 8 bytes of object, the NUL and 8 of "trailing". Without it the string
  // would be cut at the NUL and the case would no longer show that the reader stops there.
  for (const std::string& text : {std::string("\xef\xbb\xbf {\"a\": 1}"),   // a BOM
                                  std::string("{\"a\": 1}\0trailing", 17),  // a NUL ends the text
                                  std::string(" \t\r\n[]\n")}) {
    const JsonScanResult r = reader.Read(text);
    EXPECT_EQ(r.failure, Failure::kNone) << text << ": " << r.message;
  }
}

TEST(JsonScan, NestingStopsPastTheLimitWithThePath) {
  // Objects and arrays both count as a level, empty ones too. The first text opens object, array,
  // array, object, which is exactly 4. The second opens an array under "b" as its fifth level, and
  // the path names that container.
  JsonReader reader(4);
  const JsonScanHooks hooks{DottedPath, {}, {}, {}};
  EXPECT_EQ(reader.Read(R"({"a": [[{}]]})", hooks).failure, Failure::kNone);
  const JsonScanResult deep = reader.Read(R"({"a": [1, [{"b": []}]]})", hooks);
  EXPECT_EQ(deep.failure, Failure::kTooDeep);
  EXPECT_EQ(deep.path, "a[1][0].b");
}

TEST(JsonScan, KeysGivenTwiceAreToldInTextOrderAndTheLastIsKept) {
  JsonReader reader(64);
  const JsonScanHooks hooks{DottedPath, {}, {}, {}};
  const JsonScanResult r =
      reader.Read(R"({"k": 1, "x": [{"y": 1, "y": [], "y": {"z": 2}}], "k": 3})", hooks);
  ASSERT_EQ(r.failure, Failure::kNone) << r.message;
  // Each repeat adds one entry, not each occurrence: three "y" give two and two "k" give one.
  ASSERT_EQ(r.duplicates.size(), 3u);
  EXPECT_EQ(r.duplicates[0].path, "x[0].y");
  EXPECT_EQ(r.duplicates[1].path, "x[0].y");
  EXPECT_EQ(r.duplicates[2].path, "k");
  EXPECT_LT(r.duplicates[0].offset, r.duplicates[1].offset);
  const JsonValue& root = *r.root;
  // Size counts distinct keys, so the repeated "k" is one member beside "x".
  EXPECT_EQ(root.Size(), 2u);
  EXPECT_EQ(root["k"].Unsigned(), 3u);
  EXPECT_EQ(root["x"][0]["y"]["z"].Unsigned(), 2u);
}

TEST(JsonScan, MembersAreSortedAndFoundInLargeObjects) {
  std::string text = "{";
  for (int i = 39; i >= 0; --i) {
    text += "\"key" + std::to_string(i) + "\": " + std::to_string(i) + (i ? ", " : "}");
  }
  JsonReader reader(64);
  const JsonScanResult r = reader.Read(text);
  ASSERT_EQ(r.failure, Failure::kNone) << r.message;
  const auto members = r.root->Members();
  ASSERT_EQ(members.size(), 40u);
  // The order is that of the key strings, not of the numbers in them: "key10" comes before "key2".
  // The keys are written from 39 down to 0, so text order would fail at the first pair.
  for (std::size_t i = 1; i < members.size(); ++i) EXPECT_LT(members[i - 1].key, members[i].key);
  for (int i = 0; i < 40; ++i) {
    const JsonValue* v = r.root->Find("key" + std::to_string(i));
    ASSERT_NE(v, nullptr) << i;
    EXPECT_EQ(v->Unsigned(), static_cast<std::uint64_t>(i));
  }
  EXPECT_FALSE(r.root->Contains("key40"));
  // Indexing with an absent key yields a null value, while Find answers with a pointer that
  // callers test.
  EXPECT_TRUE((*r.root)["key40"].IsNull());
}

// The streamed list's elements are handed over one at a time, each whole,
// and the tree keeps none of them; a second list of the same key starts over.
TEST(JsonScan, StreamedListIsHandedOverElementByElement) {
  std::vector<std::string> seen;
  int lists = 0;
  JsonScanHooks hooks;
  hooks.streamed_key = "list";
  hooks.list_started = [&] { ++lists; };
  hooks.element = [&](const JsonValue& e, std::size_t index) {
    seen.push_back(std::to_string(index) + ":" + std::string(e["name\n"].Text()));
  };
  JsonReader reader(64);
  const JsonScanResult r = reader.Read(
      R"({"list": [{"name\n": "a"}, {"name\u000a": "b"}], "other": {"list": [1]}, "list": []})",
      hooks);
  ASSERT_EQ(r.failure, Failure::kNone) << r.message;
  EXPECT_EQ(seen, (std::vector<std::string>{"0:a", "1:b"}));
  // The empty second list still reports its start, though it has no element to hand over.
  EXPECT_EQ(lists, 2);  // the nested "list" is not the top-level one
  EXPECT_EQ((*r.root)["list"].Size(), 0u);
  // A nested list of the same name stays in the tree as ordinary data.
  EXPECT_EQ((*r.root)["other"]["list"].Size(), 1u);
}

}  // namespace
}  // namespace ce
