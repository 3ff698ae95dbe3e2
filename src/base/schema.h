// The shape of a JSON value on the bridge: what a command takes as an
// argument and what it answers. The command table checks arguments against
// their shapes before a handler runs, checks answers when asked to (the test
// binary, end-to-end runs), and describes every shape in the command manifest
// from which the page's TypeScript types are generated.
//
// A shape is a string, a number, an integer, a boolean, null, any value, one
// of a few strings, an array, a map from names to values, an object with
// fields in a fixed order, or one of these or null. A shape may carry a name:
// the page then knows it as a type of that name.
//
// Schemas are immutable values; copies share their parts.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace stickwise {

struct Field;

class Schema {
 public:
  static Schema String();
  static Schema Number();
  // A whole number that fits a 64-bit signed integer; 3.0 counts, 1e300 and
  // 2.5 do not.
  static Schema Integer();
  static Schema Boolean();
  static Schema Null();
  // Any JSON value; the page sees `unknown`.
  static Schema Any();
  // One of `values`, each a string.
  static Schema Enum(std::vector<std::string> values);
  static Schema Array(Schema items);
  // An object whose every member is a `values`.
  static Schema Map(Schema values);
  // An object with these fields, in this order.
  static Schema Object(std::vector<Field> fields);
  // `schema`, known to the page as the type `name`. REQUIRES: every use of
  // one name describes the same shape.
  static Schema Named(std::string name, Schema schema);
  // This shape or null.
  Schema OrNull() const;

  // Where a value departs from its shape: the path to the part ("" for the
  // value itself, "pickers.start", "nameParts[1]"), the words for what the
  // shape wants there and the words for what was found.
  struct Mismatch {
    std::string where;
    std::string expected;
    std::string found;
  };
  enum class Strictness {
    // Arguments: members an object does not declare are ignored.
    kLenient,
    // Answers: every member must be declared, and members come in the
    // declared order.
    kExact,
  };
  std::optional<Mismatch> Check(const Json& value, Strictness strictness) const;

  // The words for what the shape wants: "a string", "an integer or null",
  // "an array", "one of \"start\", \"mods\"".
  std::string Words() const;

  // The manifest's description of the shape: {"type": "string"},
  // {"type": "array", "items": ...}, {"type": "object", "fields": [{"name",
  // "type", "optional"}]}, {"type": "nullable", "of": ...}, {"type": "enum",
  // "values": [...]}, {"type": "map", "values": ...}, {"type": "ref",
  // "name": ...}. A named shape is described once in `types` under its name
  // and referred to elsewhere; a name given to two different shapes is added
  // to `conflicts`.
  Json Describe(std::map<std::string, Json>& types,
                std::vector<std::string>& conflicts) const;

  struct Node;

 private:
  explicit Schema(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;
};

struct Field {
  Field(std::string name, Schema schema, bool optional = false)
      : name(std::move(name)), schema(std::move(schema)), optional(optional) {}
  std::string name;
  Schema schema;
  // May be absent.
  bool optional;
};

// A field that may be absent.
inline Field OptionalField(std::string name, Schema schema) {
  return Field(std::move(name), std::move(schema), /*optional=*/true);
}

// The words for the JSON type of `value`: "a string", "an integer", "null",
// "a number out of range" (a number no integer argument can hold)...
std::string JsonTypeWords(const Json& value);

}  // namespace stickwise
