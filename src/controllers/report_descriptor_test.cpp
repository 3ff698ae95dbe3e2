/*
 * Checks the descriptor parser and the report decoder from outside, by comparing short text
 * renderings instead of field-by-field structures. Descriptors are put together from small byte
 * vectors, one or two items each, which Cat joins in order; parsed plans are then printed by
 * Fields, and decoded states by Show. Order matters when building one: page, size, count, logical
 * extents and report ID stay in force until replaced, while usages are used up by the next Input,
 * Output, Feature or Collection item. The last group reads captured descriptors from a data
 * directory, and is skipped when that directory is absent.
 */
#include "controllers/report_descriptor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "controllers/simulated_x56.h"

namespace stickwise {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- Helpers that speak the domain ------------------------------------------

// "JOY_BTN5@3/1" per field: name, first bit, width.
std::string Fields(const ReportPlan& plan) {
  std::string out;
  for (const ReportField& f : plan.fields) {
    if (!out.empty()) out += ' ';
    out += f.name + "@" + std::to_string(f.bit) + "/" + std::to_string(f.size);
  }
  return out;
}

// One plan's fields, requiring exactly one plan.
std::string OnlyPlan(const Bytes& descriptor) {
  std::vector<ReportPlan> plans = ParseReportDescriptor(descriptor);
  // A wrong number of plans comes back as text, for example "plans: 0", so the caller's EXPECT_EQ
  // fails with the count in its message and plans[0] is not touched on an empty vector.
  if (plans.size() != 1) return "plans: " + std::to_string(plans.size());
  return Fields(plans[0]);
}

// "JOY_BTN1 JOY_BTN_POV1_U | JOY_X=0.5 JOY_Y=-1": the state in one line,
// values rounded to 4 decimals.
std::string Show(const ControlState& state) {
  std::ostringstream out;
  for (const std::string& b : state.buttons) out << b << ' ';
  out << '|';
  for (const auto& [name, value] : state.axes) {
    char number[32];
    // %.4g keeps four significant digits and drops trailing zeros: 1/65535 shows as 1.526e-05 and
    // a full deflection as plain 1. Expected strings must be written in that form.
    std::snprintf(number, sizeof number, "%.4g", value);
    out << ' ' << name << '=' << number;
  }
  return out.str();
}

// Runs the whole path from descriptor to text. `raw` is the report as a device sends it, so it
// needs a leading ID byte exactly when the descriptor has a nonzero report ID.
std::string Decode(const Bytes& descriptor, const Bytes& raw) {
  return Show(DecodeRawReport(ParseReportDescriptor(descriptor), raw));
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Short items, spelled as they appear in a descriptor.
const Bytes kGenericDesktop = {0x05, 0x01};
// The low two bits of an item's first byte give its data length: 0x05 is the Usage Page tag 0x04
// with one data byte. The page stays in force, so a test that returns to axes after buttons has to
// state the Generic Desktop page again.
const Bytes kButtons = {0x05, 0x09};
Bytes Usage(uint8_t id) { return {0x09, id}; }
Bytes UsageMin(uint8_t id) { return {0x19, id}; }
Bytes UsageMax(uint8_t id) { return {0x29, id}; }
Bytes Size(uint8_t bits) { return {0x75, bits}; }
Bytes Count(uint8_t n) { return {0x95, n}; }
Bytes Id(uint8_t id) { return {0x85, id}; }
// One data byte per extent, read back as signed, hence the int8_t parameters. A maximum of 255
// does not fit: 0xFF in one byte would read as -1, so tests that need it spell out the two-byte
// item {0x26, 0xFF, 0x00}.
Bytes Logical(int8_t min, int8_t max) {
  return {0x15, static_cast<uint8_t>(min), 0x25, static_cast<uint8_t>(max)};
}
// Bit 0 of the data decides between fields and padding: 0x02 leaves it clear and declares fields,
// 0x01 in kPadding sets it and only moves the bit offset on.
const Bytes kInput = {0x81, 0x02};
const Bytes kPadding = {0x81, 0x01};
// A usage is a local item, which the next Input clears. A second Input that should declare X again
// needs its own kX in front of it.
const Bytes kX = {0x09, 0x30};
const Bytes kY = {0x09, 0x31};
const Bytes kHat = {0x09, 0x39};
const Bytes kSlider = {0x09, 0x36};
const Bytes kDial = {0x09, 0x37};

// `n` one-bit buttons from usage `first` on.
Bytes ButtonBlock(uint8_t first, uint8_t n) {
  // The last usage is first + n - 1, so ButtonBlock(3, 1) covers usage 3 alone. Afterwards the
  // Button page, extents 0 to 1, size 1 and count n are still in force, and tests that append
  // items rely on this or override it.
  return Cat({kButtons, UsageMin(first),
              UsageMax(static_cast<uint8_t>(first + n - 1)), Logical(0, 1),
              Size(1), Count(n), kInput});
}

// ---- Parsing ----------------------------------------------------------------

struct ParseCase {
  // Also becomes the test's name, with everything but letters and digits turned into underscores,
  // so two cases must still differ after that.
  const char* what;
  Bytes descriptor;
  // The expected fields in the form Fields prints. The order is that of declaration, and a
  // position without a field shows only as a gap in the bit offsets.
  const char* fields;
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, DeclaresFields) {
  EXPECT_EQ(OnlyPlan(GetParam().descriptor), GetParam().fields);
}

// The offsets prove that blocks advance in full. With 16 one-bit positions but a range ending at
// usage 12, buttons stop at bit 11 and the next axis still starts at bit 16. In the slider case
// the third slider gives no field but takes bits 8 to 11, so the hat starts at bit 12. In the case
// on local usages, X, Y and Z are each cleared before an Input can use them, and the block they
// leave nameless moves RX to bit 16.
INSTANTIATE_TEST_SUITE_P(
    ReportDescriptor, ParseTest,
    ::testing::Values(
        ParseCase{"usage range names buttons by usage id",
                  Cat({kButtons, UsageMin(5), UsageMax(8), Size(1), Count(4),
                       kInput}),
                  "JOY_BTN5@0/1 JOY_BTN6@1/1 JOY_BTN7@2/1 JOY_BTN8@3/1"},
        ParseCase{"range shorter than the count stops, block still advances",
                  Cat({kButtons, UsageMin(1), UsageMax(12), Size(1), Count(16),
                       kInput, kGenericDesktop, kX, Size(8), Count(1), kInput}),
                  "JOY_BTN1@0/1 JOY_BTN2@1/1 JOY_BTN3@2/1 JOY_BTN4@3/1 "
                  "JOY_BTN5@4/1 JOY_BTN6@5/1 JOY_BTN7@6/1 JOY_BTN8@7/1 "
                  "JOY_BTN9@8/1 JOY_BTN10@9/1 JOY_BTN11@10/1 JOY_BTN12@11/1 "
                  "JOY_X@16/8"},
        ParseCase{"usage minimum without maximum counts on",
                  Cat({kButtons, UsageMin(3), Size(2), Count(2), kInput}),
                  "JOY_BTN3@0/2 JOY_BTN4@2/2"},
        ParseCase{"short usage list repeats its last usage",
                  Cat({kGenericDesktop, kX, kY, Size(8), Count(4), kInput}),
                  "JOY_X@0/8 JOY_Y@8/8 JOY_Y@16/8 JOY_Y@24/8"},
        ParseCase{"usage list wins over a range",
                  Cat({kGenericDesktop, kX, UsageMin(0x33), UsageMax(0x35),
                       Size(8), Count(2), kInput}),
                  "JOY_X@0/8 JOY_X@8/8"},
        ParseCase{"4-byte usage carries its page",
                  Cat({kGenericDesktop,
                       {0x0B, 0x03, 0x00, 0x09, 0x00},
                       kX,
                       Size(4),
                       Count(2),
                       kInput}),
                  "JOY_BTN3@0/4 JOY_X@4/4"},
        ParseCase{"all six axes",
                  Cat({kGenericDesktop, UsageMin(0x30), UsageMax(0x35), Size(8),
                       Count(6), kInput}),
                  "JOY_X@0/8 JOY_Y@8/8 JOY_Z@16/8 JOY_RX@24/8 JOY_RY@32/8 "
                  "JOY_RZ@40/8"},
        ParseCase{"sliders and dials count together; a third gives nothing "
                  "and hats count apart",
                  Cat({kGenericDesktop, kDial, kSlider, kSlider, kHat, Size(4),
                       Count(4), kInput, kHat, Count(1), kInput}),
                  "JOY_SLIDER1@0/4 JOY_SLIDER2@4/4 JOY_BTN_POV1@12/4 "
                  "JOY_BTN_POV2@16/4"},
        ParseCase{"other usages and pages give no field but take their bits",
                  Cat({kGenericDesktop,
                       Usage(0x38),
                       Usage(0x00),
                       kX,
                       Size(8),
                       Count(3),
                       kInput,
                       {0x06, 0x00, 0xFF},
                       Usage(0x30),
                       Count(1),
                       kInput,
                       kGenericDesktop,
                       kY,
                       kInput}),
                  "JOY_X@16/8 JOY_Y@32/8"},
        ParseCase{"constant block shifts later fields",
                  Cat({ButtonBlock(1, 2), Size(3), Count(1), kPadding,
                       ButtonBlock(3, 1)}),
                  "JOY_BTN1@0/1 JOY_BTN2@1/1 JOY_BTN3@5/1"},
        ParseCase{"local usages end at Output, Feature and Collection",
                  Cat({kGenericDesktop,
                       kX,
                       {0x91, 0x02},
                       kY,
                       {0xB1, 0x02},
                       Usage(0x32),
                       {0xA1, 0x00},
                       Size(8),
                       Count(1),
                       kInput,
                       kX,
                       {0xC0},
                       kInput,
                       Usage(0x33),
                       kInput}),
                  "JOY_RX@16/8"},
        ParseCase{"long items are skipped whole",
                  Cat({kGenericDesktop,
                       {0xFE, 0x03, 0x42, 0x09, 0x31, 0x81},
                       kX,
                       Size(8),
                       Count(1),
                       kInput}),
                  "JOY_X@0/8"},
        ParseCase{"Push and Pop save nothing",
                  Cat({kGenericDesktop,
                       Size(8),
                       {0xA4},
                       Size(2),
                       {0xB4},
                       kX,
                       Count(1),
                       kInput}),
                  "JOY_X@0/2"},
        ParseCase{"an item cut short by the end reads zeros",
                  Cat({kButtons, UsageMin(1), Size(1), Count(1), {0x81}}),
                  "JOY_BTN1@0/1"}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter's name, so "Push
      // and Pop save nothing" becomes "Push_and_Pop_save_nothing".
      std::string name;
      for (const char* c = info.param.what; *c != '\0'; ++c) {
        // std::isalnum is undefined for negative values other than EOF, which a plain char can
        // hold; the cast keeps the argument in range.
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      }
      return name;
    });

TEST(ReportDescriptorTest, NoReportIdGivesOnePlanWithId0) {
  std::vector<ReportPlan> plans =
      ParseReportDescriptor(Cat({ButtonBlock(1, 8)}));
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(plans[0].report_id, 0u);
  EXPECT_EQ(plans[0].fields.size(), 8u);
}

TEST(ReportDescriptorTest, ReportIdsKeepTheirOwnOffsetsInFirstSeenOrder) {
  // Size 8 and count 1 are set once and hold across the ID changes. Report 2 gets X at bit 0, and
  // when the descriptor returns to it after reports 1 and 3, Y continues at bit 8 instead of at an
  // offset shared between reports.
  std::vector<ReportPlan> plans = ParseReportDescriptor(Cat({
      Id(2), kGenericDesktop, kX, Size(8), Count(1), kInput,  //
      Id(1), kY, kInput,                                      //
      Id(3), Size(8), kPadding,                               //
      Id(2), kY, kInput,                                      //
      Id(1), Usage(0x32), kInput,                             //
  }));
  ASSERT_EQ(plans.size(), 3u);
  EXPECT_EQ(plans[0].report_id, 2u);
  EXPECT_EQ(Fields(plans[0]), "JOY_X@0/8 JOY_Y@8/8");
  EXPECT_EQ(plans[1].report_id, 1u);
  EXPECT_EQ(Fields(plans[1]), "JOY_Y@0/8 JOY_Z@8/8");
  // Padding alone still gives the report its (empty) plan.
  EXPECT_EQ(plans[2].report_id, 3u);
  EXPECT_THAT(plans[2].fields, IsEmpty());
  EXPECT_TRUE(HasDecodableFields(plans));
  // Leaves only the plan of report 3, which has padding and no fields: having a plan is not enough
  // to count as decodable.
  EXPECT_FALSE(HasDecodableFields(std::span(plans).subspan(2)));
}

TEST(ReportDescriptorTest, HatAndSliderCountersSpanReportIds) {
  std::vector<ReportPlan> plans = ParseReportDescriptor(Cat({
      Id(1), kGenericDesktop, kHat, kSlider, Size(8), Count(2), kInput,  //
      Id(2), kHat, kDial, kDial, Count(3), kInput,                       //
  }));
  ASSERT_EQ(plans.size(), 2u);
  EXPECT_EQ(Fields(plans[0]), "JOY_BTN_POV1@0/8 JOY_SLIDER1@8/8");
  // The second report has three positions but two fields. Its first dial is the second slider in
  // the whole descriptor, and the other dial would be the third, so bits 16 to 23 stay unnamed.
  EXPECT_EQ(Fields(plans[1]), "JOY_BTN_POV2@0/8 JOY_SLIDER2@8/8");
}

TEST(ReportDescriptorTest, LogicalExtentsAreSignedAtTheirOwnWidth) {
  struct Case {
    Bytes items;
    int64_t min, max;
  };
  // The item's width decides the sign. 0x81 in one byte is -127, and 65535 needs the four-byte
  // item because 0xFFFF in two bytes would be -1. The last case has items with no data at all,
  // which read as 0.
  const Case cases[] = {
      {{0x15, 0x81, 0x25, 0x7F}, -127, 127},
      {{0x16, 0x00, 0x80, 0x26, 0xFF, 0x7F}, -32768, 32767},
      {{0x15, 0x00, 0x27, 0xFF, 0xFF, 0x00, 0x00}, 0, 65535},
      {{0x17, 0x00, 0x00, 0x00, 0x80, 0x25, 0xFF}, -2147483648LL, -1},
      {{0x14, 0x24}, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<ReportPlan> plans = ParseReportDescriptor(
        Cat({kGenericDesktop, kX, c.items, Size(8), Count(1), kInput}));
    ASSERT_EQ(plans.size(), 1u);
    // The size is asserted, not just expected, because the lines below index the first field.
    ASSERT_EQ(plans[0].fields.size(), 1u);
    EXPECT_EQ(plans[0].fields[0].logical_min, c.min);
    EXPECT_EQ(plans[0].fields[0].logical_max, c.max);
  }
}

TEST(ReportDescriptorTest, NothingDecodableGivesEmptyOrFieldlessPlans) {
  EXPECT_THAT(ParseReportDescriptor({}), IsEmpty());
  EXPECT_FALSE(HasDecodableFields({}));
  // Output and Feature reports only.
  EXPECT_THAT(ParseReportDescriptor(Cat({kGenericDesktop,
                                         kX,
                                         Size(8),
                                         Count(1),
                                         {0x91, 0x02},
                                         {0xB1, 0x02}})),
              IsEmpty());
}

TEST(ReportDescriptorTest, DescriptorsBeyondAnyControllerAreRefusedWhole) {
  // Report Count with four data bytes, 4294967295 positions. Walking through them one at a time
  // would take far too long, so these cases also show that parsing stops early.
  const Bytes huge_count = {0x97, 0xFF, 0xFF, 0xFF, 0xFF};
  auto count16 = [](uint16_t n) {
    return Bytes{0x96, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
  };
  auto usage_max16 = [](uint16_t n) {
    return Bytes{0x2A, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
  };
  // States its own page, extents, size and count, so it gives one field wherever it is placed,
  // even after an item that set a huge size or count.
  const Bytes x_axis =
      Cat({kGenericDesktop, kX, Logical(0, 100), Size(8), Count(1), kInput});
  const Bytes vendor_page = {0x06, 0x00, 0xFF};
  // The limits are hit in different ways. 1024 buttons pass and the 1025th refuses the descriptor;
  // two reports of 600 make 1200 and are refused because the count is shared. A single vendor
  // usage, or none, repeats for the rest of the block, so one look settles it and both X axes
  // survive. A vendor range has a new usage at each position, so it runs on until the position
  // limit of 65536 refuses it.
  struct Case {
    const char* what;
    Bytes descriptor;
    size_t fields;  // 0: refused, no plans at all
  } cases[] = {
      {"as many buttons as allowed",
       Cat({kButtons, UsageMin(1), usage_max16(1024), Size(1), count16(1024),
            kInput}),
       1024},
      {"one button more",
       Cat({kButtons, UsageMin(1), usage_max16(1025), Size(1), count16(1025),
            kInput}),
       0},
      {"buttons without a maximum and a huge count",
       Cat({kButtons, UsageMin(1), Size(1), huge_count, kInput}), 0},
      {"too many in all, across report IDs",
       Cat({Id(1), kButtons, UsageMin(1), usage_max16(600), Size(1),
            count16(600), kInput, Id(2), kButtons, UsageMin(1),
            usage_max16(600), Size(1), count16(600), kInput}),
       0},
      {"hats repeated from a one-entry usage list",
       Cat({kGenericDesktop, kHat, Size(4), huge_count, kInput}), 0},
      {"a huge count of one usage that names nothing is looked at once",
       Cat({x_axis, vendor_page, Usage(1), Size(8), huge_count, kInput, x_axis,
            vendor_page, Size(8), huge_count, kInput}),
       2},
      {"a usage range that names nothing, far past any real report",
       Cat({x_axis, vendor_page, UsageMin(1), Size(8), huge_count, kInput}), 0},
  };
  for (const Case& c : cases) {
    std::vector<ReportPlan> plans = ParseReportDescriptor(c.descriptor);
    size_t total = 0;
    for (const ReportPlan& plan : plans) total += plan.fields.size();
    EXPECT_EQ(total, c.fields) << c.what;
    // A total of 0 would also fit a plan without fields. Refusal means that there are no plans
    // whatsoever, including for reports declared before the limit was passed.
    if (c.fields == 0) {
      EXPECT_THAT(plans, IsEmpty()) << c.what;
    }
  }

  // Offsets that would pass 2^64 stop there.
  const Bytes huge_size = {0x77, 0xFF, 0xFF, 0xFF, 0xFF};
  // One block of (2^32 - 1) x (2^32 - 1) bits still fits in 64 bits, at 2^64 - 2^33 + 1; the
  // second passes the limit, which is why there are two. They are padding because padding returns
  // before positions are counted, so the descriptor is not refused.
  std::vector<ReportPlan> plans =
      ParseReportDescriptor(Cat({huge_size, huge_count, kPadding, huge_size,
                                 huge_count, kPadding, x_axis}));
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(plans[0].fields[0].bit, UINT64_MAX);
  // The field starts far beyond the eight bytes of ones, so it reads as 0, which is the minimum of
  // 0 to 100 and therefore -1. Any other value would mean that the offset had wrapped back into
  // the data.
  EXPECT_EQ(Show(DecodeReport(plans[0], Bytes(8, 0xFF))), "| JOY_X=-1");
}

// ---- Decoding
// -----------------------------------------------------------------

TEST(ReportDescriptorTest, FieldsReadLeastSignificantBitFirstAcrossBytes) {
  // 4 buttons, a 12-bit axis straddling two byte borders, an 8-bit axis.
  const Bytes descriptor = Cat({ButtonBlock(1, 4),
                                kGenericDesktop,
                                kX,
                                {0x15, 0x00, 0x26, 0xFF, 0x0F},
                                Size(12),
                                Count(1),
                                kInput,
                                kY,
                                {0x26, 0xFF, 0x00},
                                Size(8),
                                kInput});
  // Buttons 1 and 3; X = 0xABC; Y = 0x80.
  EXPECT_EQ(Decode(descriptor, {0xC5, 0xAB, 0x80}),
            "JOY_BTN1 JOY_BTN3 | JOY_X=0.3421 JOY_Y=0.003922");
  // A report shorter than its plan reads zeros.
  EXPECT_EQ(Decode(descriptor, {0x02}), "JOY_BTN2 | JOY_X=-1 JOY_Y=-1");
  // With no report IDs an empty report still selects the only plan. Both axes read 0, their
  // minimum, so they appear at -1 and are not left out.
  EXPECT_EQ(Decode(descriptor, {}), "| JOY_X=-1 JOY_Y=-1");
}

TEST(ReportDescriptorTest, SignedAxes) {
  const Bytes descriptor = Cat({kGenericDesktop,
                                kX,
                                {0x16, 0x00, 0x80, 0x26, 0xFF, 0x7F},
                                Size(16),
                                Count(1),
                                kInput});
  struct Case {
    Bytes report;
    const char* shown;
  };
  // The range is 65535 steps, an odd number, so no raw value lands on 0. Raw -1 gives 32767 /
  // 65535 * 2 - 1 = -1/65535, and raw 0 gives the same distance above. The bytes are
  // little-endian: {0x00, 0x80} is 0x8000, or -32768.
  const Case cases[] = {
      {{0xFF, 0xFF}, "| JOY_X=-1.526e-05"},  // -1: just below 0
      {{0x00, 0x80}, "| JOY_X=-1"},
      {{0xFF, 0x7F}, "| JOY_X=1"},
      {{0x00, 0x00}, "| JOY_X=1.526e-05"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(descriptor, c.report), c.shown);
  // A 4-bit field with a negative minimum: 0xF is -1.
  EXPECT_EQ(Decode(Cat({kGenericDesktop, kX, Logical(-8, 7), Size(4), Count(1),
                        kInput}),
                   {0x0F}),
            "| JOY_X=-0.06667");
}

TEST(ReportDescriptorTest, AxisValuesAreNotClampedAndNeedARange) {
  // The extents can follow the usage because Logical Minimum and Maximum are global items and
  // leave the pending X alone until the Input item.
  const Bytes base = Cat({kGenericDesktop, kX, Size(8), Count(1)});
  // (30 - 10) / 10 * 2 - 1 = 3: a value above the declared maximum goes past +1. With equal or
  // reversed extents the axis is missing from the state altogether, instead of being 0.
  EXPECT_EQ(Decode(Cat({base, Logical(10, 20), kInput}), {30}), "| JOY_X=3");
  EXPECT_EQ(Decode(Cat({base, Logical(5, 5), kInput}), {5}), "|");
  EXPECT_EQ(Decode(Cat({base, Logical(9, 5), kInput}), {5}), "|");
}

TEST(ReportDescriptorTest, LaterSameNamedFieldWinsWhenItHasAValue) {
  const Bytes two_x = Cat({kGenericDesktop, kX, kY, kX, Logical(0, 100),
                           Size(8), Count(3), kInput});
  // The first X gives -1 and the third field replaces it with 1 in place, so X keeps its position
  // ahead of Y.
  EXPECT_EQ(Decode(two_x, {0, 50, 100}), "| JOY_X=1 JOY_Y=0");
  // A later X without a range leaves the earlier value.
  const Bytes dead_x = Cat({kGenericDesktop, kX, Logical(0, 100), Size(8),
                            Count(1), kInput, Logical(0, 0), kX, kInput});
  // The second X has extents 0 to 0 and is passed over before it can write, so its byte 7 has no
  // effect and the 1 from the first field stands.
  EXPECT_EQ(Decode(dead_x, {100, 7}), "| JOY_X=1");
}

TEST(ReportDescriptorTest, RepeatedButtonIsOnOnce) {
  EXPECT_EQ(Decode(Cat({kButtons, Usage(4), Logical(0, 1), Size(1), Count(3),
                        kInput}),
                   {0x07}),
            "JOY_BTN4 |");
  // Also among many buttons that are on at once.
  ControlState state = DecodeRawReport(
      ParseReportDescriptor(Cat({ButtonBlock(1, 40), Usage(5), Usage(40),
                                 Usage(41), Count(3), kInput})),
      Bytes(6, 0xFF));
  // 43 bits are on, all within the six bytes: buttons 1 to 40, then 5, 40 and 41 again as single
  // usages. Only 41 is new. More than 32 buttons are on, so the later duplicates go through the
  // decoder's name set and not its linear search, and both ways have to agree.
  ASSERT_EQ(state.buttons.size(), 41u);
  EXPECT_EQ(state.buttons[0], "JOY_BTN1");
  EXPECT_EQ(state.buttons[40], "JOY_BTN41");
}

struct HatCase {
  // The extents may be negative, in which case the four-bit value is read as signed.
  int8_t min, max;
  // The whole report byte, of which the hat uses the low four bits.
  uint8_t value;
  const char* shown;
};

class HatTest : public ::testing::TestWithParam<HatCase> {};

TEST_P(HatTest, Directions) {
  const HatCase& c = GetParam();
  const Bytes descriptor = Cat({kGenericDesktop, kHat, Logical(c.min, c.max),
                                Size(4), Count(1), kInput});
  EXPECT_EQ(Decode(descriptor, {c.value}), c.shown);
}

// The direction is (value - min) mod 8. With extents 1 to 8, value 8 is step 7, left and up; with
// 0 to 15, value 9 is step 9, which wraps to 1, up and right. For -4 to 3, the bits 0xC are -4 and
// so step 0, up, while 0x8 is -8, below the minimum, and lights nothing.
INSTANTIATE_TEST_SUITE_P(
    ReportDescriptor, HatTest,
    ::testing::Values(HatCase{0, 7, 0, "JOY_BTN_POV1_U |"},
                      HatCase{0, 7, 1, "JOY_BTN_POV1_U JOY_BTN_POV1_R |"},
                      HatCase{0, 7, 2, "JOY_BTN_POV1_R |"},
                      HatCase{0, 7, 3, "JOY_BTN_POV1_R JOY_BTN_POV1_D |"},
                      HatCase{0, 7, 4, "JOY_BTN_POV1_D |"},
                      HatCase{0, 7, 5, "JOY_BTN_POV1_D JOY_BTN_POV1_L |"},
                      HatCase{0, 7, 6, "JOY_BTN_POV1_L |"},
                      HatCase{0, 7, 7, "JOY_BTN_POV1_L JOY_BTN_POV1_U |"},
                      HatCase{0, 7, 8, "|"},   // centred above the range
                      HatCase{0, 7, 15, "|"},  // null state
                      HatCase{1, 8, 0, "|"},   // centred below the range
                      HatCase{1, 8, 1, "JOY_BTN_POV1_U |"},
                      HatCase{1, 8, 2, "JOY_BTN_POV1_U JOY_BTN_POV1_R |"},
                      HatCase{1, 8, 8, "JOY_BTN_POV1_L JOY_BTN_POV1_U |"},
                      // Steps past 8 wrap round; signed extents work too.
                      HatCase{0, 15, 9, "JOY_BTN_POV1_U JOY_BTN_POV1_R |"},
                      HatCase{-4, 3, 0x0C, "JOY_BTN_POV1_U |"},  // -4
                      HatCase{-4, 3, 0x08, "|"}));               // -8

TEST(ReportDescriptorTest, PlanSelection) {
  const Bytes numbered = Cat({
      Id(1),
      kButtons,
      UsageMin(1),
      UsageMax(8),
      Logical(0, 1),
      Size(1),
      Count(8),
      kInput,  //
      Id(2),
      kGenericDesktop,
      kX,
      {0x26, 0xFF, 0x00},
      Size(8),
      Count(1),
      kInput,  //
  });
  // 0x81 sets bits 0 and 7 of the data after the ID byte, hence buttons 1 and 8.
  EXPECT_EQ(Decode(numbered, {1, 0x81}), "JOY_BTN1 JOY_BTN8 |");
  EXPECT_EQ(Decode(numbered, {2, 0xFF}), "| JOY_X=1");
  // An unknown report ID decodes with the first plan, after the ID byte.
  EXPECT_EQ(Decode(numbered, {9, 0x02}), "JOY_BTN2 |");
  // There is no ID byte to look at, so the first plan is used with no data and its buttons all
  // read as off. The X axis of report 2 does not appear.
  EXPECT_EQ(Decode(numbered, {}), "|");
  // Without report IDs the first byte is data.
  EXPECT_EQ(Decode(ButtonBlock(1, 8), {0x01}), "JOY_BTN1 |");
  EXPECT_EQ(Decode({}, {1, 2, 3}), "|");

  // Kept in a named variable, as is `raw` below, because the selected plan is a pointer into this
  // vector and its data is a view of those bytes.
  std::vector<ReportPlan> plans = ParseReportDescriptor(numbered);
  const Bytes raw = {2, 0x10, 0x20};
  SelectedPlan selected = SelectPlan(plans, raw);
  EXPECT_EQ(selected.plan, &plans[1]);
  EXPECT_THAT(selected.data, ElementsAre(0x10, 0x20));
}

TEST(ReportDescriptorTest, Json) {
  std::vector<ReportPlan> plans = ParseReportDescriptor(Cat({
      Id(3),
      kGenericDesktop,
      kHat,
      Logical(1, 8),
      Size(4),
      Count(1),
      kInput,
  }));
  // Compared as text, so the order of the keys is fixed along with the values.
  EXPECT_EQ(ToJson(plans[0]).dump(),
            R"({"reportId":3,"fields":[{"bit":0,"size":4,"kind":"hat",)"
            R"("name":"JOY_BTN_POV1","logicalMin":1,"logicalMax":8}]})");
  ControlState state;
  state.buttons = {"JOY_BTN2"};
  state.axes = {{"JOY_X", 0.5}};
  EXPECT_EQ(ToJson(state).dump(),
            R"({"buttons":["JOY_BTN2"],"axes":{"JOY_X":0.5}})");
  EXPECT_TRUE(state.IsOn("JOY_BTN2"));
  EXPECT_FALSE(state.IsOn("JOY_BTN1"));
  EXPECT_EQ(state.Axis("JOY_X"), 0.5);
  EXPECT_EQ(state.Axis("JOY_Y"), std::nullopt);
}

// ---- Real descriptors
// ---------------------------------------------------------

const fs::path kHidData = fs::path(STICKWISE_REALDATA) / "hid";

// The bytes of one captured descriptor: hex pairs, '#' lines are notes.
Bytes ReadHexFile(const fs::path& path) {
  std::ifstream in(path);
  // A file that cannot be opened gives no lines and so an empty vector, which callers notice only
  // through their own checks.
  Bytes bytes;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream hex(line);
    std::string pair;
    while (hex >> pair) {
      // std::stoul throws when a word does not start as a hex number, so a note is accepted only
      // on a line of its own with '#' as its first character.
      bytes.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
    }
  }
  return bytes;
}

// Every name a descriptor can light or move: buttons, axes and the four
// directions of each hat.
std::set<std::string> NamesOf(const std::vector<ReportPlan>& plans) {
  std::set<std::string> names;
  for (const ReportPlan& plan : plans) {
    for (const ReportField& f : plan.fields) {
      // A hat field carries only its base name, JOY_BTN_POV1 for instance, and that name never
      // lights by itself. The four suffixed names stand in for it.
      if (f.kind == FieldKind::kHat) {
        for (const char* d : {"_U", "_R", "_D", "_L"}) names.insert(f.name + d);
      } else {
        names.insert(f.name);
      }
    }
  }
  return names;
}

class RealDescriptorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so a checkout without the captured data
    // reports these tests as skipped and not as failed.
    if (!fs::is_directory(kHidData)) {
      GTEST_SKIP() << "real HID descriptors not found at " << kHidData;
    }
  }
  Bytes Load(const char* name) { return ReadHexFile(kHidData / name); }
};

TEST_F(RealDescriptorTest, EveryOneParsesIntoDecodableFields) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(kHidData)) {
    if (entry.path().extension() != ".txt") continue;
    ++files;
    const std::string name = entry.path().filename().string();
    Bytes descriptor = ReadHexFile(entry.path());
    ASSERT_FALSE(descriptor.empty()) << name;
    std::vector<ReportPlan> plans = ParseReportDescriptor(descriptor);
    // A configuration interface has to parse but may have nothing to decode; the file name alone
    // marks it as one.
    if (name.find("config-interface") != std::string::npos) continue;
    EXPECT_TRUE(HasDecodableFields(plans)) << name;
    // A report of zeros and one of ones decode without surprises.
    for (uint8_t fill : {0x00, 0xFF}) {
      // Where reports are numbered, the fill byte also serves as the report ID, and an ID that no
      // plan has falls back to the first plan. This looks at one plan per descriptor and fill
      // value, not at each of its plans.
      ControlState state = DecodeRawReport(plans, Bytes(64, fill));
      for (const auto& [axis, value] : state.axes) {
        EXPECT_TRUE(std::isfinite(value)) << name << " " << axis;
      }
    }
  }
  // Without this, a directory holding no .txt file would pass with nothing checked.
  EXPECT_GT(files, 0);
}

TEST_F(RealDescriptorTest, X56StickYieldsEveryControlOfItsTable) {
  std::set<std::string> names =
      NamesOf(ParseReportDescriptor(Load("saitek-x56-rhino-stick.txt")));
  std::set<std::string> expected = {
      "JOY_X",          "JOY_Y",          "JOY_RZ",
      "JOY_RX",         "JOY_RY",         "JOY_BTN_POV1_U",
      "JOY_BTN_POV1_R", "JOY_BTN_POV1_D", "JOY_BTN_POV1_L"};
  for (int n = 1; n <= 17; ++n) expected.insert("JOY_BTN" + std::to_string(n));
  // Comparing whole sets catches surplus names as well as missing ones: 5 axes, 4 hat directions
  // and 17 buttons, 26 in all.
  EXPECT_EQ(names, expected);
}

TEST_F(RealDescriptorTest, X56ThrottleYieldsEveryControlOfItsTable) {
  std::vector<ReportPlan> plans =
      ParseReportDescriptor(Load("saitek-x56-rhino-throttle.txt"));
  std::set<std::string> expected = {"JOY_X",       "JOY_Y",      "JOY_Z",
                                    "JOY_RX",      "JOY_RY",     "JOY_RZ",
                                    "JOY_SLIDER1", "JOY_SLIDER2"};
  for (int n = 1; n <= 36; ++n) expected.insert("JOY_BTN" + std::to_string(n));
  EXPECT_EQ(NamesOf(plans), expected);
  // Slider before Dial.
  ASSERT_EQ(plans.size(), 1u);
  // NamesOf returns a sorted set and loses the order of declaration, so the two sliders are looked
  // up by index. They follow the 36 buttons and 6 other axes, at 42 and 43.
  EXPECT_EQ(plans[0].fields[42].name, "JOY_SLIDER1");
  EXPECT_EQ(plans[0].fields[43].name, "JOY_SLIDER2");
}

TEST_F(RealDescriptorTest, CentredStickHatLightsNothing) {
  std::vector<ReportPlan> plans =
      ParseReportDescriptor(Load("saitek-x56-rhino-stick.txt"));
  Bytes report(11, 0);
  EXPECT_THAT(DecodeRawReport(plans, report).buttons, IsEmpty());
  // Byte 5 holds bits 40 to 47, so 0x30 puts 3 in the upper four. Right is step 2, which makes 1
  // the hat's minimum and explains why the all-zero report above is centred.
  report[5] = 0x30;  // hat (bits 44-47) = 3: right
  EXPECT_THAT(DecodeRawReport(plans, report).buttons,
              ElementsAre("JOY_BTN_POV1_R"));
}

TEST_F(RealDescriptorTest, ConfigurationInterfaceYieldsNothingDecodable) {
  std::vector<ReportPlan> plans =
      ParseReportDescriptor(Load("saitek-x56-rhino-config-interface.txt"));
  // The interface does declare an input report, so a plan exists; none of its positions names a
  // control, which leaves the plan without fields.
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(plans[0].report_id, 0xFFu);
  EXPECT_FALSE(HasDecodableFields(plans));
}

TEST_F(RealDescriptorTest, SimulatedDevicesCarryTheRealDescriptors) {
  // std::span has no equality operator, so the bytes are copied into a vector to be compared.
  auto bytes = [](std::span<const uint8_t> s) {
    return Bytes(s.begin(), s.end());
  };
  // Byte-for-byte equality ties the simulated devices to the captured files: changing one without
  // the other fails here.
  EXPECT_EQ(bytes(X56StickDescriptor()), Load("saitek-x56-rhino-stick.txt"));
  EXPECT_EQ(bytes(X56ThrottleDescriptor()),
            Load("saitek-x56-rhino-throttle.txt"));
}

}  // namespace
}  // namespace stickwise
