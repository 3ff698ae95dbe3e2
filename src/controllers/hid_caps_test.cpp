/*
 * Checks DescriptorFromCaps mainly by a round trip: Value and Buttons describe input fields,
 * Rebuilt turns them into a descriptor and parses it again, and the resulting plans are compared
 * with those of the X-56's descriptors or, through Show, with a line of text. The empty field list
 * is also compared byte for byte. Because the shared parser is part of the path, a failing round
 * trip can come from either side.
 */
#include "controllers/hid_caps.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "controllers/report_descriptor.h"
#include "controllers/simulated_x56.h"

namespace stickwise {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kDesktop = 0x01;
constexpr uint16_t kButtonPage = 0x09;

// Count, is_range and flags keep their defaults, so this is a single variable position on the
// desktop page.
HidCapsField Value(uint16_t usage, uint32_t bit, uint32_t size, int32_t min,
                   int32_t max, uint8_t report_id = 0) {
  HidCapsField field;
  field.report_id = report_id;
  field.bit = bit;
  field.size = size;
  field.usage_page = kDesktop;
  field.usage_min = field.usage_max = usage;
  field.logical_min = min;
  field.logical_max = max;
  return field;
}

// Width and extents keep their defaults, one bit from 0 to 1: Buttons(1, 17, 48) covers bits 48 to
// 64. The last usage must not be below the first, as the count is their unsigned difference plus
// one.
HidCapsField Buttons(uint16_t first, uint16_t last, uint32_t bit,
                     uint8_t report_id = 0) {
  HidCapsField field;
  field.report_id = report_id;
  field.bit = bit;
  field.count = last - first + 1u;
  field.usage_page = kButtonPage;
  field.is_range = true;
  field.usage_min = first;
  field.usage_max = last;
  return field;
}

// On the desktop page, usage 0x04 is Joystick.
std::vector<ReportPlan> Rebuilt(const std::vector<HidCapsField>& fields) {
  return ParseReportDescriptor(DescriptorFromCaps(kDesktop, 0x04, fields));
}

// "1: JOY_X@0/8[0,255] JOY_BTN1@8/1[0,1]; 2: ..." for every plan.
std::string Show(const std::vector<ReportPlan>& plans) {
  std::string out;
  for (const ReportPlan& plan : plans) {
    if (!out.empty()) out += "; ";
    out += std::to_string(plan.report_id) + ":";
    for (const ReportField& f : plan.fields) {
      out += " " + f.name + "@" + std::to_string(f.bit) + "/" +
             std::to_string(f.size) + "[" + std::to_string(f.logical_min) +
             "," + std::to_string(f.logical_max) + "]";
    }
  }
  return out;
}

// The capabilities the system's HID parser lists for the X-56's two
// joystick interfaces: a value capability per usage of a usage list, one
// button range, each list in its own order (values and buttons apart).
TEST(DescriptorFromCapsTest, RebuildsDescriptorsThatDecodeLikeTheOriginals) {
  // The flags 0x42 are Variable plus Null state: four bits can also hold values outside 1 to 8,
  // which mean that the hat is centred.
  HidCapsField hat = Value(0x39, 44, 4, 1, 8);
  hat.flags = 0x42;
  // Listed out of bit order, so the match depends on the sort. The buttons end at bit 64 and the
  // next axis starts at 72, which leaves seven bits of padding to rebuild.
  const std::vector<HidCapsField> stick = {Buttons(1, 17, 48),
                                           Value(0x33, 72, 8, 0, 255),
                                           Value(0x34, 80, 8, 0, 255),
                                           Value(0x30, 0, 16, 0, 65535),
                                           Value(0x31, 16, 16, 0, 65535),
                                           Value(0x35, 32, 12, 0, 4095),
                                           hat};
  EXPECT_EQ(Rebuilt(stick), ParseReportDescriptor(X56StickDescriptor()));

  std::vector<HidCapsField> throttle = {Value(0x30, 0, 10, 0, 1023),
                                        Value(0x31, 10, 10, 0, 1023),
                                        Buttons(1, 36, 20)};
  // In bit order, not usage order: 0x35 lands at bit 72 and 0x34 at bit 80.
  const uint16_t eight_bit[] = {0x32, 0x33, 0x35, 0x34, 0x36, 0x37};
  for (uint32_t i = 0; i < 6; ++i)
    throttle.push_back(Value(eight_bit[i], 56 + 8 * i, 8, 0, 255));
  EXPECT_EQ(Rebuilt(throttle), ParseReportDescriptor(X56ThrottleDescriptor()));
}

struct CapsCase {
  const char* what;
  std::vector<HidCapsField> fields;
  const char* plans;
};

class DescriptorFromCapsCases : public ::testing::TestWithParam<CapsCase> {};

TEST_P(DescriptorFromCapsCases, ParsesBackToTheFields) {
  EXPECT_EQ(Show(Rebuilt(GetParam().fields)), GetParam().plans);
}

// Only the count is zero; the width stays 8, so it is the check on the count that drops this
// field.
HidCapsField Empty() {
  HidCapsField field = Value(0x30, 0, 8, 0, 255);
  field.count = 0;
  return field;
}

// In the case on signs, 255 needs two data bytes to stay positive, -100000 needs four and -2 just
// one. In the alias case both fields start at bit 0, and the one listed first, 0x30, is kept.
INSTANTIATE_TEST_SUITE_P(
    HidCaps, DescriptorFromCapsCases,
    ::testing::Values(
        CapsCase{"numbered reports come in ascending order, fields by bit",
                 {Value(0x31, 8, 8, 0, 255, 2), Buttons(1, 2, 0, 7),
                  Value(0x30, 0, 8, 0, 255, 2)},
                 "2: JOY_X@0/8[0,255] JOY_Y@8/8[0,255]; "
                 "7: JOY_BTN1@0/1[0,1] JOY_BTN2@1/1[0,1]"},
        CapsCase{"a gap becomes padding, so later fields keep their bits",
                 {Buttons(1, 3, 0), Value(0x30, 37, 11, 0, 2047)},
                 "0: JOY_BTN1@0/1[0,1] JOY_BTN2@1/1[0,1] JOY_BTN3@2/1[0,1] "
                 "JOY_X@37/11[0,2047]"},
        CapsCase{"extents keep their sign at every width",
                 {Value(0x30, 0, 16, -32768, 32767), Value(0x31, 16, 8, 0, 255),
                  Value(0x32, 24, 8, -1, 1), Value(0x33, 32, 32, 0, 100000),
                  Value(0x34, 64, 32, -100000, -2)},
                 "0: JOY_X@0/16[-32768,32767] JOY_Y@16/8[0,255] "
                 "JOY_Z@24/8[-1,1] JOY_RX@32/32[0,100000] "
                 "JOY_RY@64/32[-100000,-2]"},
        CapsCase{"an alias of bits already declared is left out",
                 {Value(0x30, 0, 8, 0, 255), Value(0x36, 0, 8, 0, 255),
                  Value(0x31, 8, 8, 0, 255)},
                 "0: JOY_X@0/8[0,255] JOY_Y@8/8[0,255]"},
        CapsCase{"a field without positions is left out and takes no bits",
                 {Empty(), Value(0x31, 0, 8, 0, 255)},
                 "0: JOY_Y@0/8[0,255]"}),
    [](const auto& info) {
      // GoogleTest wants unique parameter names made of letters, digits and underscores, so two
      // descriptions must differ in more than their punctuation.
      std::string name;
      for (char c : std::string(info.param.what))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(DescriptorFromCapsTest, ConstantFieldsStayPadding) {
  // This field is written with its own Input item rather than as a gap, and it still moves the
  // cursor to 8. The parser lists no control for it, and the next field keeps its bit.
  HidCapsField constant = Value(0x30, 0, 8, 0, 255);
  constant.flags = 0x03;
  EXPECT_EQ(Show(Rebuilt({constant, Value(0x31, 8, 8, 0, 255)})),
            "0: JOY_Y@8/8[0,255]");
}

TEST(DescriptorFromCapsTest, NoFieldsGiveNothingToDecode) {
  // Usage Page, Usage, Collection and End Collection remain; Report ID and padding items are
  // written only while walking fields.
  const Bytes descriptor = DescriptorFromCaps(kDesktop, 0x04, {});
  EXPECT_EQ(descriptor, (Bytes{0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0xC0}));
  EXPECT_FALSE(HasDecodableFields(ParseReportDescriptor(descriptor)));
}

}  // namespace
}  // namespace stickwise
