// Plain structs that travel to the page, each declared once.
//
// A struct the page receives lists its fields in one table, a static
// member function `Fields()` answering a tuple of `Member`s, in the order
// the page sees them. From that one table come both its JSON (ToJson) and
// its declared shape (SchemaOf), so an answer can never depart from what the
// page's generated types say:
//
//   struct TextRun {
//     std::string text;
//     TextStyle style = TextStyle::kPlain;
//     static constexpr const char* kShapeName = "TextRun";  // optional
//     static auto Fields() {
//       return std::tuple(Member("text", &TextRun::text),
//                         Member("style", &TextRun::style));
//     }
//   };
//
// C++ types map to shapes as follows:
//   bool                         a boolean
//   an integer type              an integer
//   double, float                a number
//   std::string                  a string
//   Json                         any value
//   an enum E with EnumShape<E>  one of its names (see EnumShape)
//   std::optional<T>             T or null
//   std::vector<T>               an array of T
//   std::map<std::string, T>     a map from names to T
//   OrderedMap<T>                a map from names to T, in insertion order
//   a struct with Fields()       an object, named when it has kShapeName
// A member declared with OmittedWhenEmpty (a std::optional) is left out of
// the JSON while empty and may be absent in the shape, instead of null.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/schema.h"

namespace stickwise {

// Specialise for an enum that travels as one of a few strings:
//   template <> struct EnumShape<AssignMode> {
//     static constexpr const char* kName = "AssignMode";  // or nullptr
//     static constexpr auto Names() { return std::array{"schematic", "list",
//     "tuning"}; }
//   };
// The enum's values are 0, 1, 2... in the order of Names(). (A function,
// not an array member: an inline array of pointers may be emitted into
// different sections by different objects, which the Windows linker
// refuses as a second definition.)
template <class E>
struct EnumShape;

// A map from names to T that keeps the order in which names were added
// (a std::map would sort them). REQUIRES: distinct names.
template <class T>
using OrderedMap = std::vector<std::pair<std::string, T>>;

// One field of a struct's table: its name on the page and the member.
template <class S, class M>
struct MemberSpec {
  const char* name;
  M S::*member;
  // Left out of the JSON while the (optional) member is empty.
  bool omitted_when_empty = false;
};

template <class S, class M>
constexpr MemberSpec<S, M> Member(const char* name, M S::*member) {
  return {name, member, false};
}

template <class S, class M>
constexpr MemberSpec<S, std::optional<M>> OmittedWhenEmpty(
    const char* name, std::optional<M> S::*member) {
  return {name, member, true};
}

namespace shape_internal {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsOrderedMap : std::false_type {};
template <class T>
struct IsOrderedMap<std::vector<std::pair<std::string, T>>> : std::true_type {};

template <class T>
struct IsStringMap : std::false_type {};
template <class V, class C, class A>
struct IsStringMap<std::map<std::string, V, C, A>> : std::true_type {};

template <class T>
concept HasFields = requires {
  T::Fields();
};

template <class T>
concept HasShapeName = requires {
  T::kShapeName;
};

template <class T>
concept IsEnumShape = std::is_enum_v<T> && requires {
  EnumShape<T>::Names();
};

template <class T>
inline constexpr bool kUnsupported = false;

}  // namespace shape_internal

template <class T>
Schema SchemaOf();

template <class T>
Json ToJson(const T& value);

namespace shape_internal {

template <class S, class M>
Field FieldOf(const MemberSpec<S, M>& spec) {
  if constexpr (IsOptional<M>::value) {
    if (spec.omitted_when_empty) {
      return Field(spec.name, SchemaOf<typename M::value_type>(), true);
    }
  }
  return Field(spec.name, SchemaOf<M>());
}

template <class T>
Schema BuildSchema() {
  if constexpr (std::is_same_v<T, bool>) {
    return Schema::Boolean();
  } else if constexpr (std::is_integral_v<T>) {
    return Schema::Integer();
  } else if constexpr (std::is_floating_point_v<T>) {
    return Schema::Number();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return Schema::String();
  } else if constexpr (std::is_same_v<T, Json>) {
    return Schema::Any();
  } else if constexpr (IsEnumShape<T>) {
    constexpr auto all = EnumShape<T>::Names();
    std::vector<std::string> names(all.begin(), all.end());
    Schema schema = Schema::Enum(std::move(names));
    if (EnumShape<T>::kName != nullptr) {
      return Schema::Named(EnumShape<T>::kName, std::move(schema));
    }
    return schema;
  } else if constexpr (IsOptional<T>::value) {
    return SchemaOf<typename T::value_type>().OrNull();
  } else if constexpr (IsOrderedMap<T>::value) {
    return Schema::Map(SchemaOf<typename T::value_type::second_type>());
  } else if constexpr (IsVector<T>::value) {
    return Schema::Array(SchemaOf<typename T::value_type>());
  } else if constexpr (IsStringMap<T>::value) {
    return Schema::Map(SchemaOf<typename T::mapped_type>());
  } else if constexpr (HasFields<T>) {
    std::vector<Field> fields;
    std::apply(
        [&](const auto&... member) {
          (fields.push_back(FieldOf(member)), ...);
        },
        T::Fields());
    Schema schema = Schema::Object(std::move(fields));
    if constexpr (HasShapeName<T>) {
      return Schema::Named(T::kShapeName, std::move(schema));
    } else {
      return schema;
    }
  } else {
    static_assert(kUnsupported<T>, "no shape for this type");
  }
}

}  // namespace shape_internal

// The declared shape of T, built once.
template <class T>
Schema SchemaOf() {
  static const Schema schema = shape_internal::BuildSchema<T>();
  return schema;
}

// The JSON of `value`, in the shape SchemaOf<T>() declares.
template <class T>
Json ToJson(const T& value) {
  using namespace shape_internal;
  if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T> ||
                std::is_same_v<T, std::string> || std::is_same_v<T, Json>) {
    return Json(value);
  } else if constexpr (IsEnumShape<T>) {
    return Json(EnumName(value));
  } else if constexpr (IsOptional<T>::value) {
    return value ? ToJson(*value) : Json(nullptr);
  } else if constexpr (IsOrderedMap<T>::value) {
    Json::object_t object;
    object.reserve(value.size());
    for (const auto& [name, item] : value) {
      object.emplace_back(name, ToJson(item));
    }
    return Json(std::move(object));
  } else if constexpr (IsVector<T>::value) {
    Json out = Json::array();
    for (const auto& item : value) out.push_back(ToJson(item));
    return out;
  } else if constexpr (IsStringMap<T>::value) {
    Json out = Json::object();
    for (const auto& [name, item] : value) out[name] = ToJson(item);
    return out;
  } else if constexpr (HasFields<T>) {
    // Built in place: the names are distinct by declaration, and a list of
    // a thousand objects should not search and regrow each one.
    Json::object_t object;
    object.reserve(std::tuple_size_v<decltype(T::Fields())>);
    std::apply(
        [&](const auto&... member) {
          auto write = [&](const auto& spec) {
            const auto& field = value.*(spec.member);
            if constexpr (IsOptional<
                              std::remove_cvref_t<decltype(field)>>::value) {
              if (spec.omitted_when_empty) {
                if (field) object.emplace_back(spec.name, ToJson(*field));
                return;
              }
            }
            object.emplace_back(spec.name, ToJson(field));
          };
          (write(member), ...);
        },
        T::Fields());
    return Json(std::move(object));
  } else {
    static_assert(kUnsupported<T>, "no JSON for this type");
  }
}

// The name an enum value travels as.
template <class E>
requires shape_internal::IsEnumShape<E>
const char* EnumName(E value) {
  constexpr auto names = EnumShape<E>::Names();
  return names[static_cast<size_t>(value)];
}

// The enum value named `name`, or nullopt.
template <class E>
requires shape_internal::IsEnumShape<E> std::optional<E> EnumFromName(
    std::string_view name) {
  constexpr auto names = EnumShape<E>::Names();
  for (size_t i = 0; i < names.size(); ++i) {
    if (name == names[i]) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace stickwise
