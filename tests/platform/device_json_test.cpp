/*
 * Feeds JSON texts, many of them broken on purpose, to the device loader and compares what it
 * reports or returns. The refusing tests go through ErrorsOf, which expects no description and
 * hands back the collected errors, each with a file, a line, a path such as processes[0].id and a
 * message. The accepting tests read an empty object and the "full" fixture to pin which sections
 * stay unset and which values get filled in. The last two tests need no JSON: one parses UTC
 * times, the other queries a fault table whose answers depend on the calls made before.
 */
#include "platform/device_json.h"

#include <gtest/gtest.h>

#include "platform/file_attributes.h"
#include "tests/platform/device_fixture.h"

namespace ce {
namespace {

// Uses EXPECT because gtest's fatal assertions cannot stand in a function that returns a value. A
// text that is wrongly accepted is therefore recorded as a failure with the JSON shown, and the
// list, perhaps empty, still comes back.
std::vector<ParseError> ErrorsOf(const std::string& json) {
  std::vector<ParseError> errors;
  EXPECT_FALSE(ParseDeviceJson(json, "device.json", &errors).has_value()) << json;
  return errors;
}

// One refused text. The path in where must match in full, while message_part may occur anywhere in
// the message, so wording around it can change without touching the table.
struct BadCase {
  const char* json;
  const char* where;
  const char* message_part;
};

// Each row holds one mistake and the rest of its text is kept valid enough for that mistake to be
// reached. Ids compare by value, not spelling: 1 and "0x1" are duplicates. Paths use [n] for array
// items and ["key"] for entries of the files table, and the top level itself has the empty path,
// as the row for [] shows.
TEST(DeviceJson, BadValuesAreReportedWithTheirPath) {
  const BadCase cases[] = {
      {R"({"memroy": {}})", "memroy", "unknown key"},
      {R"({"system": {"processor": {"typ": 1}}})", "system.processor.typ", "unknown key"},
      {R"({"processes": [{"id": 1, "exe": "a.exe", "modules": [{"path": 5}]}]})",
       "processes[0].modules[0].path", "expected a text"},
      {R"({"processes": [{"id": 1, "exe": "a"}, {"id": "0x1", "exe": "b"}]})", "processes[1].id",
       "duplicate"},
      {R"({"processes": [{"exe": "a"}]})", "processes[0].id", "required"},
      {R"({"processes": [{"id": 1}]})", "processes[0]", "\"exe\" or a \"path\""},
      {R"({"processes": [{"id": 1, "exe": "a", "windows": [{"visible": "yes"}]}]})",
       "processes[0].windows[0].visible", "true or false"},
      {R"({"power": {"battery_life_percent": 300}})", "power.battery_life_percent", "out of range"},
      {R"({"power": {"backup_battery_life_percent": 101}})", "power.backup_battery_life_percent",
       "above 100"},
      {R"({"memory": {"total_phys": 10, "avail_phys": 11}})", "memory.avail_phys", "exceeds"},
      {R"({"memory": {"total_phys": 1.5, "avail_phys": 0}})", "memory.total_phys", "fraction"},
      {R"({"memory": {"total_phys": -1, "avail_phys": 0}})", "memory.total_phys", "out of range"},
      // Whole numbers the parser keeps as floating point are not fractions.
      {R"({"memory": {"total_phys": 18446744073709551616, "avail_phys": 0}})", "memory.total_phys",
       "out of range"},
      {R"({"memory": {"total_phys": 1e3, "avail_phys": 0}})", "memory.total_phys", "plain digits"},
      {R"({"system": {"now": 2.0}})", "system.now", "plain digits"},
      {R"({"memory": {"total_phys": "12", "avail_phys": 0}})", "memory.total_phys", "hexadecimal"},
      {R"({"store": {"store_size": 10}})", "store.free_size", "required"},
      {R"({"databases": {"object_store": [{"name": "x", "sort_orders": [{"property": 1},
          {"property": 1}, {"property": 1}, {"property": 1}, {"property": 1}]}]}})",
       "databases.object_store[0].sort_orders", "at most 4"},
      {R"({"databases": {"object_store": [{"name": "abcdefghijabcdefghijabcdefghij12"}]}})",
       "databases.object_store[0].name", "longer than 31"},
      {R"({"databases": {"object_store": [{"name": "a", "oid": 5}],
          "volumes": [{"name": "v", "databases": [{"name": "b", "oid": 5}]}]}})",
       "databases", "duplicate database object id 0x5"},
      {R"({"databases": {"object_store": [{"name": "a", "records": 65536}]}})",
       "databases.object_store[0].records", "out of range"},
      {R"({"device_library": {"functions": {"iPAQGetFoo": 1}}})",
       "device_library.functions.iPAQGetFoo", "not a function"},
      {R"({"device_library": {"functions": {"iPAQGetRomSize": "big"}}})",
       "device_library.functions.iPAQGetRomSize", "expected a number"},
      {R"({"device_library": {"functions": {"iPAQGetModelID": 7}}})",
       "device_library.functions.iPAQGetModelID", "expected a text"},
      {R"({"faults": {"FormatDisk": 5}})", "faults.FormatDisk", "not a query"},
      {R"({"faults": {"GetIfEntry": 0}})", "faults.GetIfEntry", "would be a success"},
      {R"({"system": {"now": "2004-13-01T00:00:00Z"}})", "system.now", "UTC time"},
      {R"({"system": {"clock_runs": true}})", "system.clock_runs", "\"now\""},
      {R"({"system": {"time_zone": {"daylight_date": {"month": 13}}}})", "system.time_zone",
       "inconsistent"},
      {R"({"system": {"locale": {"day_names": ["Sunday"]}}})", "system.locale.day_names",
       "expected 7"},
      {R"({"system": {"os_version": {"major": 4, "minor": 20}}})", "system.os_version.build",
       "required"},
      {R"({"network": {"interfaces": [{"name": "a", "index": 1, "physical_address": "00:1"}]}})",
       "network.interfaces[0].physical_address", "hex bytes"},
      {R"({"network": {"interfaces": [{"name": "a", "index": 1}, {"name": "b", "index": 1}]}})",
       "network.interfaces[1].index", "duplicate"},
      {R"({"storage_cards": [{"folder": "A\\B", "total": 1, "free": 0}]})",
       "storage_cards[0].folder", "one folder name"},
      {R"({"storage_cards": [{"folder": "Card", "total": 1, "free": 2}]})", "storage_cards[0].free",
       "exceeds"},
      {R"({"files": {"\\Windows\\..\\x": {}}})", R"(files["\Windows\..\x"])", "device path"},
      {R"({"files": {"\\a": {"attributes": ["rom"]}}})", R"(files["\a"].attributes[0])",
       "unknown attribute"},
      {R"({"shell": {"special_folders": {"kitchen": "\\x"}}})", "shell.special_folders.kitchen",
       "unknown special folder"},
      {R"({"processes": {}})", "processes", "expected an array"},
      {R"({"format": 2})", "format", "unsupported"},
      {R"([])", "", "expected an object"},
      {R"({"processes": [{"id": 1, "exe": "a"}, {"id": 2, "exe": "b", "id": 3}]})",
       "processes[1].id", "twice"},
      {R"({"files": {"\\a": {}, "\\a": {}}})", R"(files["\a"])", "twice"},
      {R"({"files": {"\\a": {}, "\\a\\": {}}})", R"(files["\a\"])", "listed twice"},
      {R"({"files": {"\\a": {"created": "x"}}})", R"(files["\a"].created)", "UTC time"},
  };
  for (const auto& c : cases) {
    auto errors = ErrorsOf(c.json);
    // Fatal, since front() is called on the list further down and needs at least one entry.
    ASSERT_FALSE(errors.empty()) << c.json;
    bool found = false;
    // A match anywhere in the list will do, so a text may raise further errors beside the expected
    // one without failing its row.
    for (const auto& e : errors) {
      if (e.where == c.where && e.message.find(c.message_part) != std::string::npos) found = true;
    }
    EXPECT_TRUE(found) << c.json << "\n first error: " << errors.front().ToString();
    EXPECT_EQ(errors.front().file, "device.json");
  }
}

TEST(DeviceJson, SyntaxErrorsGiveLineAndColumn) {
  // The stray comma stands on the third line: four blanks, twelve characters for the quoted key,
  // the colon in column 17 and a blank in 18 put it in column 19. Lines and columns thus both
  // count from 1.
  auto errors = ErrorsOf("{\n  \"memory\": {\n    \"total_phys\": ,\n  }\n}\n");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].line, 3);
  EXPECT_NE(errors[0].message.find("column 19"), std::string::npos) << errors[0].message;
  // With a start position of 0, rfind can match only at the very beginning, which makes this a
  // prefix test.
  EXPECT_EQ(errors[0].ToString().rfind("device.json:3: ", 0), 0u) << errors[0].ToString();

  // Comments are not part of the accepted JSON, so the slash is a syntax error on the first line.
  EXPECT_EQ(ErrorsOf("{ // no comments\n}")[0].line, 1);
  EXPECT_EQ(ErrorsOf("{\"a\": 1}\n\n{")[0].line, 3);  // trailing content

  // A number no JSON number type holds is refused, not thrown out of the loader.
  const auto huge = ErrorsOf("{\"format\": 1e999}");
  // An overflowing number must come back as one ordinary error; an exception leaving the parser
  // would end the test here instead.
  ASSERT_EQ(huge.size(), 1u);
  EXPECT_NE(huge[0].message.find("number overflow"), std::string::npos) << huge[0].message;
}

TEST(DeviceJson, NestingIsLimitedWithThePathWhereItWentTooDeep) {
  // Builds a text exactly depth levels deep: the object counts as one, so depth - 1 brackets are
  // opened and closed. A depth of 64 gives 63 bracket pairs. The depth must be at least 1, or the
  // unsigned subtraction wraps.
  auto nested = [](std::size_t depth) {
    // {"x": [[...]]}: the object is one level, each bracket another.
    return "{\"x\": " + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
  };
  // At the limit itself the text still parses, so the only complaint left is about the key "x",
  // which the loader does not know.
  const auto at_limit = ErrorsOf(nested(kMaxJsonDepth));
  ASSERT_EQ(at_limit.size(), 1u);
  EXPECT_EQ(at_limit[0].message, "unknown key");

  const auto past = ErrorsOf(nested(kMaxJsonDepth + 1));
  ASSERT_EQ(past.size(), 1u);
  EXPECT_NE(past[0].message.find("deeper than 64"), std::string::npos) << past[0].message;
  // Rebuilds the expected path. One level past the limit there are 64 brackets: the first is the
  // value of x, and each further one is item 0 of the one before. The 64th therefore sits at x
  // followed by 63 times [0], which is what the loop from 1 to 63 appends.
  std::string path = "x";
  for (std::size_t i = 1; i < kMaxJsonDepth; ++i) path += "[0]";
  EXPECT_EQ(past[0].where, path);

  // Keeping a path per level made this cost memory quadratic in the depth
  // (gigabytes); now it stops at the limit.
  const auto deep = ErrorsOf(std::string(1000000, '[') + std::string(1000000, ']'));
  // A single error for a million open brackets, since nothing is reported for the levels beyond
  // the first one that is too deep.
  ASSERT_EQ(deep.size(), 1u);
  EXPECT_NE(deep[0].message.find("deeper than"), std::string::npos);
}

// Input quoted in an error is cut to a short excerpt, however long it is.
TEST(DeviceJson, ErrorsQuoteOnlyAnExcerptOfTheInput) {
  // Far longer than the 400 characters allowed for a whole error below, so quoting the input uncut
  // in any one place fails the test.
  const std::string huge(1000000, 'k');
  const std::string cases[] = {
      "{\"" + huge + "\": 1}",                                           // unknown key
      "{\"files\": {\"\\\\" + huge + "\": {\"x\": 1}}}",                 // a files key
      "{\"memory\": {\"total_phys\": \"" + huge + "\"}}",                // not a hex text
      "{\"memory\": \"" + huge,                                          // unterminated string
      "{\"format\": 1" + std::string(1000000, '0') + "}",                // overflowing number
      "{\"files\": {\"\\\\a\": {\"attributes\": [\"" + huge + "\"]}}}",  // attribute
  };
  for (const std::string& json : cases) {
    const auto errors = ErrorsOf(json);
    // The failure text prints only the first 40 characters, as the JSON itself runs to a million
    // or more.
    ASSERT_FALSE(errors.empty()) << json.substr(0, 40);
    for (const auto& e : errors)
      EXPECT_LT(e.ToString().size(), 400u) << e.ToString().substr(0, 200);
    // The dots mark the cut. Only the first error has to show them, but every error has to stay
    // short.
    EXPECT_NE(errors.front().ToString().find("..."), std::string::npos)
        << errors.front().ToString().substr(0, 200);
  }
}

TEST(DeviceJson, EveryProblemIsCollected) {
  // Three unrelated mistakes in three sections: an unknown key, a text the power section does not
  // accept and a process id of 0, which is refused.
  auto errors = ErrorsOf(R"({"memroy": {}, "power": {"ac_line_status": "on"},
      "processes": [{"id": 0, "exe": "a"}]})");
  // The exact count proves two things: an error does not stop the sections after it from being
  // read, and no mistake is reported twice.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].where, "memroy");
  EXPECT_EQ(errors[1].where, "power.ac_line_status");
  EXPECT_EQ(errors[2].where, "processes[0].id");
}

// The processes are read while the file is parsed, yet their problems are
// told in the sections' order, and a second "processes" list replaces the
// first whole, as the last of any key given twice does.
TEST(DeviceJson, ProcessesReadAsParsedKeepTheOrderAndTheLastList) {
  // The text puts processes before "memroy", yet the bad id comes last in the list. The repeated
  // "exe" is noticed during parsing and so precedes both; the id is held back until the processes
  // section has its turn.
  auto errors = ErrorsOf(R"({"processes": [{"id": 0, "exe": "a", "exe": "b"}],
      "memroy": {}})");
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].where, "processes[0].exe");  // given twice: found while parsing
  EXPECT_EQ(errors[1].where, "memroy");
  EXPECT_EQ(errors[2].where, "processes[0].id");

  // Only the second list is read: the first one's bad id and the id both
  // lists use are no problem.
  const std::pair<const char*, const char*> second_lists[] = {
      {R"([{"id": 1, "exe": "b.exe"}])", nullptr},
      {R"(5)", "expected an array, found a number"},
  };
  for (const auto& [second, problem] : second_lists) {
    errors = ErrorsOf(std::string(R"({"processes": [{"id": 0, "exe": "a"}, {"id": 1, "exe": "a"}],
        "processes": )") +
                      second + "}");
    // The repeated key always accounts for one error, and a second value that is no array adds one
    // more. If the first list were still read, its id 0 would raise the count, as would id 1 if it
    // were compared across both lists.
    ASSERT_EQ(errors.size(), problem ? 2u : 1u) << second << ": " << errors.back().ToString();
    EXPECT_EQ(errors[0].where, "processes");
    EXPECT_EQ(errors[0].message, "key given twice");
    if (problem) {
      EXPECT_EQ(errors[1].message, problem);
    }
  }
}

TEST(DeviceJson, EmptyObjectLeavesEverySectionOut) {
  std::vector<ParseError> errors;
  auto d = ParseDeviceJson("{}", "device.json", &errors);
  ASSERT_TRUE(d) << errors.front().ToString();
  // One expectation covers all these optional parts: a single one that holds a value makes the
  // whole expression true and fails it. An empty section would count as present, so absent and
  // empty stay distinct.
  EXPECT_FALSE(d->memory || d->store || d->power || d->processes || d->network || d->databases ||
               d->device_library || d->system.os_version || d->system.now);
  // The system section has no unset state as a whole. Its processor and page size carry defaults,
  // while os_version and now, checked above, stay unset.
  EXPECT_EQ(d->system.processor.type, 2577u);
  EXPECT_EQ(d->system.page_size, 4096u);
}

TEST(DeviceJson, FullFixtureReadsWithDefaultsFilledIn) {
  std::vector<ParseError> errors;
  // Goes through the file instead of a text in memory, so the path handed in serves both for
  // reading and for naming the file in errors.
  auto d = LoadDeviceJson(devtest::FixtureImage("full") / "device.json", &errors);
  ASSERT_TRUE(d) << errors.front().ToString();

  EXPECT_EQ(d->system.processor.type, 4000u);
  EXPECT_EQ(d->system.os_version->csd, L"Update 1");
  EXPECT_EQ(d->memory->memory_load, 75u);  // derived from the physical figures

  const auto& procs = *d->processes;
  ASSERT_EQ(procs.size(), 4u);
  // Ids use the full 32 bits and are compared unsigned.
  EXPECT_EQ(procs[0].id, 0x0EFD0002u);
  EXPECT_EQ(procs[0].exe, L"gwes.exe");               // from the path
  EXPECT_EQ(procs[1].path, L"\\Windows\\pword.exe");  // from the name
  EXPECT_EQ(procs[0].modules[0].name, L"coredll.dll");
  // A module may end up with an empty path, unlike the process above whose path is completed from
  // its name.
  EXPECT_EQ(procs[0].modules[1].path, L"");

  ASSERT_EQ(d->network->size(), 2u);
  EXPECT_EQ((*d->network)[0].physical_address,
            (std::vector<std::uint8_t>{0x00, 0x40, 0x96, 0xA1, 0xB2, 0xC3}));

  // Object ids left out skip the ones the image uses.
  const auto& dbs = d->databases->object_store;
  // The list keeps the order of the image and is not sorted by id. The four ids checked here
  // differ across the object store and the mounted volume, which matters because databases of both
  // are looked up by id alone.
  EXPECT_EQ(dbs[0].oid, 0x01000002u);
  EXPECT_EQ(dbs[1].oid, 0x01000001u);
  EXPECT_EQ(dbs[2].oid, 0x01000003u);
  EXPECT_EQ(d->databases->volumes[0].databases[0].oid, 0x01000004u);
  // A type that is left out stays unset and does not turn into 0, so that the store can tell
  // callers that there is none.
  EXPECT_FALSE(dbs[1].type.has_value());
  // This is 2^63 - 1. Passing through a double would round it up to 2^63, so the check shows that
  // large times keep every digit.
  EXPECT_EQ(dbs[2].last_change.Value(), 9223372036854775807ull);

  const auto& lib = *d->device_library;
  // A library function has three states: it answers with a value, it is present but fails, or it
  // is missing from the map.
  EXPECT_EQ(lib.at("iPAQGetRomSize").number, 33554432u);
  EXPECT_TRUE(lib.at("iPAQGetRomDate").fails);
  EXPECT_EQ(lib.count("iPAQGetModelID"), 0u);

  // Table keys are stored normalised, so lookups of any spelling find them.
  auto it = d->files.find(L"\\Windows\\coredll.dll");
  ASSERT_NE(it, d->files.end());
  EXPECT_EQ(*it->second.attributes,
            FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_ROMMODULE | FILE_ATTRIBUTE_SYSTEM);
  // The entry exists with an empty path; at() would throw if the loader had dropped it.
  EXPECT_EQ(d->special_folders.at(0x1A), L"");
  EXPECT_EQ(d->faults.at("CeOidGetInfo").after, 100u);
}

TEST(DeviceJson, UtcTimes) {
  auto t = ParseUtcTime("1970-01-01T00:00:00Z");
  ASSERT_TRUE(t);
  // Times count in units of 100 nanoseconds, ten million to the second, hence the factor on the
  // epoch's seconds.
  EXPECT_EQ(t->Value(), kFileTimeUnixEpochSeconds * 10000000ULL);
  auto ms = ParseUtcTime("1970-01-01T00:00:01.250Z");
  ASSERT_TRUE(ms);
  // 1.250 seconds are 12,500,000 units, so the three digits after the point are read as
  // milliseconds.
  EXPECT_EQ(ms->Value() - t->Value(), 12500000ULL);
  // In turn: a blank instead of the T, no closing Z, a day February lacks, hour 24, one fraction
  // digit where three are accepted, and a sign in place of a year digit.
  for (const char* bad :
       {"1970-01-01 00:00:00Z", "1970-01-01T00:00:00", "1970-02-30T00:00:00Z",
        "1970-01-01T24:00:00Z", "1970-01-01T00:00:00.5Z", "+970-01-01T00:00:00Z"}) {
    EXPECT_FALSE(ParseUtcTime(bad)) << bad;
  }
}

TEST(FaultTable, AfterCountsCallsAndEnumerationSteps) {
  // Each entry pairs an error code with the number of calls or steps that succeed first: {5, 2}
  // lets two calls pass and answers 5 from the third on.
  FaultTable faults(FaultMap{{"GetIfEntry", {5, 2}}, {"CeFindNextDatabase", {87, 1}}});
  EXPECT_FALSE(faults.Check("GetIfEntry"));
  EXPECT_FALSE(faults.Check("GetIfEntry"));
  // The fault stays once it is reached; the fourth call fails like the third.
  EXPECT_EQ(faults.Check("GetIfEntry"), 5u);
  EXPECT_EQ(faults.Check("GetIfEntry"), 5u);
  // A name without an entry gets no fault.
  EXPECT_FALSE(faults.Check("GetStoreInformation"));
  // CheckStep is told the position by its caller and keeps no count of its own for it, so step 0
  // passes again after step 1 has failed.
  EXPECT_FALSE(faults.CheckStep("CeFindNextDatabase", 0));
  EXPECT_EQ(faults.CheckStep("CeFindNextDatabase", 1), 87u);
  EXPECT_FALSE(faults.CheckStep("CeFindNextDatabase", 0));  // each walk starts afresh
}

}  // namespace
}  // namespace ce
