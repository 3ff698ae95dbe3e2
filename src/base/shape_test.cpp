/*
 * Checks that the member table a struct declares in Fields() drives both its JSON and its schema.
 * Sample mixes scalars, an enum, optionals, containers and raw JSON. One test writes a full and an
 * empty Sample and checks the result against the schema, another inspects the schema's own
 * description, and the last converts enum names in both directions.
 */
#include "base/shape.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace stickwise {

enum class Colour { kRed, kGreen };

// The names stand in enumerator order: kGreen has the value 1 and "green" is at index 1. A colour
// inserted in the enum needs its name inserted at the same place.
template <>
struct EnumShape<Colour> {
  static constexpr const char* kName = "Colour";
  static constexpr auto Names() { return std::array{"red", "green"}; }
};

namespace {

struct Point {
  double x = 0;
  double y = 0;
  static auto Fields() {
    return std::tuple(Member("x", &Point::x), Member("y", &Point::y));
  }
};

struct Sample {
  std::string name;
  bool on = false;
  size_t count = 0;
  int64_t offset = 0;
  Colour colour = Colour::kRed;
  std::optional<std::string> note;
  std::vector<Point> points;
  std::map<std::string, Point> spots;
  // Keeps insertion order, unlike the std::map above, which sorts its keys.
  OrderedMap<int> ranks;
  // Two levels tell absent from null: an empty outer optional leaves the key out, an empty inner
  // one writes null.
  std::optional<std::optional<std::string>> later;
  Json extra;
  static constexpr const char* kShapeName = "Sample";
  static auto Fields() {
    return std::tuple(
        Member("name", &Sample::name), Member("on", &Sample::on),
        Member("count", &Sample::count), Member("offset", &Sample::offset),
        Member("colour", &Sample::colour), Member("note", &Sample::note),
        Member("points", &Sample::points), Member("spots", &Sample::spots),
        Member("ranks", &Sample::ranks),
        OmittedWhenEmpty("later", &Sample::later),
        Member("extra", &Sample::extra));
  }
};

TEST(ShapeTest, JsonFollowsTheTableInOrderAndFitsTheDeclaredShape) {
  Sample full;
  full.name = "stick";
  full.on = true;
  full.count = 3;
  full.offset = -2;
  full.colour = Colour::kGreen;
  full.note = "hi";
  full.points = {{1, 2.5}};
  full.spots = {{"b", {0.5, 0}}, {"a", {0, 0}}};
  full.ranks = {{"z", 1}, {"a", 2}};
  full.later = std::optional<std::string>();
  full.extra = {{"k", 1}};
  Sample empty;

  struct Case {
    const Sample* value;
    const char* json;
  } cases[] = {
      {&full,
       R"({"name":"stick","on":true,"count":3,"offset":-2,"colour":"green",)"
       R"("note":"hi","points":[{"x":1.0,"y":2.5}],"spots":{"a":{"x":0.0,)"
       R"("y":0.0},"b":{"x":0.5,"y":0.0}},"ranks":{"z":1,"a":2},)"
       R"("later":null,"extra":{"k":1}})"},
      {&empty,
       R"({"name":"","on":false,"count":0,"offset":0,"colour":"red",)"
       R"("note":null,"points":[],"spots":{},"ranks":{},"extra":null})"},
  };
  for (const Case& c : cases) {
    Json json = ToJson(*c.value);
    EXPECT_EQ(json.dump(), c.json);
    auto mismatch = SchemaOf<Sample>().Check(json, Schema::Strictness::kExact);
    // The streamed text is evaluated only on failure, so mismatch is dereferenced only when it
    // holds a value.
    EXPECT_FALSE(mismatch) << mismatch->where << ": " << mismatch->found;
  }
}

TEST(ShapeTest, DescribesNamedStructsEnumsAndAbsentFields) {
  std::map<std::string, Json> types;
  std::vector<std::string> conflicts;
  Json described = SchemaOf<Sample>().Describe(types, conflicts);
  EXPECT_EQ(described.dump(), R"({"type":"ref","name":"Sample"})");
  // These must stop the test on failure, since operator[] below would insert an empty entry for a
  // missing name.
  ASSERT_TRUE(types.count("Sample"));
  ASSERT_TRUE(types.count("Colour"));
  EXPECT_EQ(types["Colour"].dump(),
            R"({"type":"enum","values":["red","green"]})");
  const Json& fields = types["Sample"]["fields"];
  // Indexes follow the order in Fields(), counted from 0: 2 is count, 7 spots, 8 ranks and 9
  // later. Inserting a member before these shifts them.
  ASSERT_EQ(fields.size(), 11u);
  EXPECT_EQ(fields[2]["type"].dump(), R"({"type":"integer"})");
  EXPECT_EQ(fields[9]["name"], "later");
  EXPECT_EQ(fields[9]["optional"], true);
  EXPECT_EQ(fields[9]["type"]["type"], "nullable");
  EXPECT_EQ(fields[7]["type"]["type"], "map");
  EXPECT_EQ(fields[8]["type"].dump(),
            R"({"type":"map","values":{"type":"integer"}})");
  EXPECT_TRUE(conflicts.empty());
}

TEST(ShapeTest, EnumNamesBothWays) {
  EXPECT_STREQ(EnumName(Colour::kGreen), "green");
  EXPECT_EQ(EnumFromName<Colour>("red"), Colour::kRed);
  EXPECT_EQ(EnumFromName<Colour>("blue"), std::nullopt);
}

}  // namespace
}  // namespace stickwise
