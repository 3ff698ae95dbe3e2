/*
 * Builds shapes as trees of immutable nodes and walks them recursively in three ways: Words
 * phrases a shape for messages, Check compares it with a JSON value and Describe turns it into
 * JSON. Check carries a path down the tree and stops at the first mismatch, taking the expected
 * words from Words and usually the found words from JsonTypeWords. Describe carries a shared map
 * of named shapes instead, which a named node fills on first sight and is compared with later.
 * Each walk switches on the node's kind, so a new kind needs a case in all three.
 */
#include "base/schema.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace stickwise {

// One node of a shape. The kind decides which of the other members are filled; the rest stay
// empty, and the walks dereference inner without a test for the kinds that list it.
struct Schema::Node {
  enum class Kind {
    kString,
    kNumber,
    kInteger,
    kBoolean,
    kNull,
    kAny,
    kEnum,
    kArray,
    kMap,
    kObject,
    kNullable,
    kNamed,
  };
  explicit Node(Kind kind) : kind(kind) {}
  Kind kind;
  std::vector<std::string> values;  // kEnum
  std::vector<Field> fields;        // kObject
  std::optional<Schema> inner;      // kArray, kMap, kNullable, kNamed
  std::string name;                 // kNamed
};

namespace {

using Kind = Schema::Node::Kind;

// 2^63: the first double past the largest 64-bit signed integer.
constexpr double kIntegerLimit = 9223372036854775808.0;

// Whether the value fits a 64-bit signed integer, however the parser stored it. Signed integers
// fit by their type, while unsigned and floating-point ones need a range test.
bool IsWholeNumber(const Json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return true;
  if (value.is_number_unsigned()) {
    return value.get<uint64_t>() <=
           static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  }
  if (!value.is_number_float()) return false;
  const double d = value.get<double>();
  // The limits are uneven because -2^63 is itself a valid integer while 2^63 is one too many. The
  // largest integer, 2^63 - 1, has no exact double, so the upper test is a strict comparison with
  // 2^63.
  return std::isfinite(d) && std::trunc(d) == d && d >= -kIntegerLimit &&
         d < kIntegerLimit;
}

// A number that is a whole number but too large for an integer.
bool IsOutOfRange(const Json& value) {
  if (value.is_number_unsigned()) return !IsWholeNumber(value);
  if (!value.is_number_float()) return false;
  const double d = value.get<double>();
  // So 1e300 is out of range, while 2.5 is not: it fails for having a fraction, not for its size.
  return std::isfinite(d) && std::trunc(d) == d && !IsWholeNumber(value);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Extends a path by one member name. The root path is empty and takes no dot, giving "pickers"
// first and then "pickers.start".
std::string Member(const std::string& where, const std::string& name) {
  return where.empty() ? name : where + "." + name;
}

}  // namespace

std::string JsonTypeWords(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::number_float:
      return "a number";
    case Json::value_t::number_unsigned:
      // Unsigned values above 2^63 - 1 are told apart here; oversized floating-point ones are "a
      // number" at this level, and Check refines them.
      return IsWholeNumber(value) ? "an integer" : "a number out of range";
    default:
      return "an integer";
  }
}

// The shapes without parts are each built once, on first use, and every later call answers a copy
// sharing that node.
Schema Schema::String() {
  static const Schema s(std::make_shared<Node>(Node(Kind::kString)));
  return s;
}
Schema Schema::Number() {
  static const Schema s(std::make_shared<Node>(Node(Kind::kNumber)));
  return s;
}
Schema Schema::Integer() {
  static const Schema s(std::make_shared<Node>(Node(Kind::kInteger)));
  return s;
}
Schema Schema::Boolean() {
  static const Schema s(std::make_shared<Node>(Node(Kind::kBoolean)));
  return s;
}
Schema Schema::Null() {
  static const Schema s(std::make_shared<Node>(Node(Kind::kNull)));
  return s;
}
Schema Schema::Any() {
  static const Schema s(std::make_shared<Node>(Node(Kind::kAny)));
  return s;
}

Schema Schema::Enum(std::vector<std::string> values) {
  auto node = std::make_shared<Node>(Node(Kind::kEnum));
  // The node is filled while still mutable; once the Schema holds it, it is reachable only as
  // const, which is what makes sharing it between copies sound.
  node->values = std::move(values);
  return Schema(std::move(node));
}

Schema Schema::Array(Schema items) {
  auto node = std::make_shared<Node>(Node(Kind::kArray));
  node->inner = std::move(items);
  return Schema(std::move(node));
}

Schema Schema::Map(Schema values) {
  auto node = std::make_shared<Node>(Node(Kind::kMap));
  node->inner = std::move(values);
  return Schema(std::move(node));
}

Schema Schema::Object(std::vector<Field> fields) {
  auto node = std::make_shared<Node>(Node(Kind::kObject));
  node->fields = std::move(fields);
  return Schema(std::move(node));
}

Schema Schema::Named(std::string name, Schema schema) {
  auto node = std::make_shared<Node>(Node(Kind::kNamed));
  node->name = std::move(name);
  node->inner = std::move(schema);
  return Schema(std::move(node));
}

Schema Schema::OrNull() const {
  // These already accept null, so wrapping them would only produce words such as "a string or null
  // or null".
  if (node_->kind == Kind::kNullable || node_->kind == Kind::kNull ||
      node_->kind == Kind::kAny) {
    return *this;
  }
  auto node = std::make_shared<Node>(Node(Kind::kNullable));
  node->inner = *this;
  return Schema(std::move(node));
}

std::string Schema::Words() const {
  switch (node_->kind) {
    case Kind::kString:
      return "a string";
    case Kind::kNumber:
      return "a number";
    case Kind::kInteger:
      return "an integer";
    case Kind::kBoolean:
      return "a boolean";
    case Kind::kNull:
      return "null";
    case Kind::kAny:
      return "a value";
    case Kind::kEnum: {
      std::string words = "one of ";
      for (size_t i = 0; i < node_->values.size(); ++i) {
        if (i > 0) words += ", ";
        words += Quoted(node_->values[i]);
      }
      return words;
    }
    case Kind::kArray:
      return "an array";
    case Kind::kMap:
    case Kind::kObject:
      return "an object";
    case Kind::kNullable:
      return node_->inner->Words() + " or null";
    // The name is for the manifest only; messages describe the shape beneath it.
    case Kind::kNamed:
      return node_->inner->Words();
  }
  return "a value";
}

std::optional<Schema::Mismatch> Schema::Check(const Json& value,
                                              Strictness strictness) const {
  // Checks `value` at `where` against `schema`, depth first; the first
  // mismatch wins.
  struct Checker {
    // Being local to a member function, this struct may read the private node_ of any Schema.
    Strictness strictness;

    std::optional<Mismatch> Wrong(const std::string& where,
                                  const Schema& schema, const Json& value) {
      // JsonTypeWords calls 1e300 "a number", which would read oddly against an expected "an
      // integer"; the range test replaces it with the more telling words.
      std::string found = JsonTypeWords(value);
      if (IsOutOfRange(value)) found = "a number out of range";
      // For an enum the type is right and the text is wrong, so the text itself is shown: expected
      // one of "start", "mods", found "end".
      if (value.is_string() && schema.node_->kind == Kind::kEnum) {
        found = Quoted(value.get<std::string>());
      }
      return Mismatch{where, schema.Words(), std::move(found)};
    }

    std::optional<Mismatch> Run(const std::string& where, const Schema& schema,
                                const Json& value) {
      const Node& node = *schema.node_;
      // A case that returns has settled the value; one that breaks has found the wrong kind and
      // falls through to Wrong below.
      switch (node.kind) {
        case Kind::kString:
          if (value.is_string()) return std::nullopt;
          break;
        case Kind::kNumber:
          if (value.is_number()) return std::nullopt;
          break;
        case Kind::kInteger:
          // Accepts by value rather than by stored type, so a floating-point 3.0 passes here
          // although JsonTypeWords would call it "a number".
          if (IsWholeNumber(value)) return std::nullopt;
          break;
        case Kind::kBoolean:
          if (value.is_boolean()) return std::nullopt;
          break;
        case Kind::kNull:
          if (value.is_null()) return std::nullopt;
          break;
        case Kind::kAny:
          return std::nullopt;
        case Kind::kEnum:
          if (value.is_string()) {
            for (const std::string& allowed : node.values) {
              if (value.get_ref<const std::string&>() == allowed) {
                return std::nullopt;
              }
            }
          }
          break;
        case Kind::kNullable:
          if (value.is_null()) return std::nullopt;
          // The path tells where the inner check failed. An object that may be null but holds a
          // bad field "a" keeps the mismatch at "a", since saying that null was allowed would not
          // help there.
          if (auto inner = Run(where, *node.inner, value)) {
            // The value itself is of the wrong kind: say null was allowed.
            if (inner->where == where) return Wrong(where, schema, value);
            return inner;
          }
          return std::nullopt;
        case Kind::kNamed:
          return Run(where, *node.inner, value);
        case Kind::kArray:
          if (!value.is_array()) break;
          for (size_t i = 0; i < value.size(); ++i) {
            // Indexes attach without a dot, so the second item of nameParts is "nameParts[1]" and
            // the first item of a top-level array is "[0]".
            auto found = Run(where + "[" + std::to_string(i) + "]", *node.inner,
                             value[i]);
            if (found) return found;
          }
          return std::nullopt;
        case Kind::kMap:
          if (!value.is_object()) break;
          for (const auto& [name, member] : value.items()) {
            auto found = Run(Member(where, name), *node.inner, member);
            if (found) return found;
          }
          return std::nullopt;
        case Kind::kObject:
          if (!value.is_object()) break;
          return Fields(where, node.fields, value);
      }
      return Wrong(where, schema, value);
    }

    // Checks an object in two passes: first that each declared field is present and well shaped,
    // then, for exact checks, that the object has no other members and keeps the declared order. A
    // bad field is therefore reported ahead of a stray or misplaced one.
    std::optional<Mismatch> Fields(const std::string& where,
                                   const std::vector<Field>& fields,
                                   const Json& object) {
      for (const Field& field : fields) {
        auto member = object.find(field.name);
        if (member == object.end()) {
          // Optional covers absence only. A field present with null is still checked, and fails
          // unless its own shape admits null.
          if (field.optional) continue;
          return Mismatch{Member(where, field.name), field.schema.Words(),
                          "nothing"};
        }
        if (auto found =
                Run(Member(where, field.name), field.schema, *member)) {
          return found;
        }
      }
      if (strictness == Strictness::kLenient) return std::nullopt;
      // Every member declared, in the declared order.
      size_t next = 0;
      // Walks members and fields together, with next as the first field still allowed. With fields
      // a, b, c, the members a, c pass: c is found at index 2 by stepping over the absent b. The
      // members b, a fail at a, because b moved next to 2, past a's place.
      for (const auto& [name, member] : object.items()) {
        size_t at = next;
        while (at < fields.size() && fields[at].name != name) ++at;
        if (at == fields.size()) {
          bool declared = false;
          // The search above began at next, so it missed names declared earlier; this full scan
          // separates a misplaced field from an unknown one.
          for (const Field& field : fields) declared |= field.name == name;
          return Mismatch{
              Member(where, name),
              declared ? "a field in its declared place" : "no such field",
              JsonTypeWords(member)};
        }
        next = at + 1;
      }
      return std::nullopt;
    }
  };
  Checker checker{strictness};
  return checker.Run("", *this, value);
}

// Describes nested shapes first and collects the named ones in types along the way. The caller
// should pass the same map and list for all shapes of one manifest, since conflicts are found only
// between uses that share them.
Json Schema::Describe(std::map<std::string, Json>& types,
                      std::vector<std::string>& conflicts) const {
  const Node& node = *node_;
  switch (node.kind) {
    case Kind::kString:
      return Json{{"type", "string"}};
    case Kind::kNumber:
      return Json{{"type", "number"}};
    case Kind::kInteger:
      return Json{{"type", "integer"}};
    case Kind::kBoolean:
      return Json{{"type", "boolean"}};
    case Kind::kNull:
      return Json{{"type", "null"}};
    case Kind::kAny:
      return Json{{"type", "any"}};
    case Kind::kEnum:
      return Json{{"type", "enum"}, {"values", node.values}};
    case Kind::kArray:
      return Json{{"type", "array"},
                  {"items", node.inner->Describe(types, conflicts)}};
    case Kind::kMap:
      return Json{{"type", "map"},
                  {"values", node.inner->Describe(types, conflicts)}};
    case Kind::kNullable:
      return Json{{"type", "nullable"},
                  {"of", node.inner->Describe(types, conflicts)}};
    case Kind::kNamed:
      // Three states are possible: an unknown name is described and stored, a null entry is still
      // being described further up the call chain and is left alone, and a finished entry is
      // compared with this use.
      if (auto known = types.find(node.name); known == types.end()) {
        // Claimed before describing, so a shape that refers to itself ends.
        types[node.name] = nullptr;
        types[node.name] = node.inner->Describe(types, conflicts);
      } else if (!known->second.is_null()) {
        // The repeat works on a copy, so names met only in a conflicting shape do not enter types
        // and the first description stands. The conflicts list is shared, so clashes among nested
        // names are still recorded.
        std::map<std::string, Json> again = types;
        // A nested named shape appears here only as a reference, so a difference inside it is
        // charged to the nested name, not to this one.
        if (node.inner->Describe(again, conflicts) != known->second) {
          conflicts.push_back(node.name);
        }
      }
      return Json{{"type", "ref"}, {"name", node.name}};
    case Kind::kObject: {
      // An array rather than an object keyed by name, so the declared order survives in the
      // manifest.
      Json fields = Json::array();
      for (const Field& field : node.fields) {
        fields.push_back(Json{{"name", field.name},
                              {"type", field.schema.Describe(types, conflicts)},
                              {"optional", field.optional}});
      }
      return Json{{"type", "object"}, {"fields", std::move(fields)}};
    }
  }
  return Json{{"type", "any"}};
}

}  // namespace stickwise
