// The JSON form of the profile records, as the page and the settings store
// carry them.
#include <climits>
#include <cstdint>
#include <string>
#include <utility>

#include "data/lua_text.h"
#include "data/profile_format.h"

namespace stickwise {
namespace {

// Raw texts are written between a pair of braces as they stand; one whose
// braces or strings do not close would spill into the rest of the file.
bool IsBalanced(std::string_view raw) {
  // The text passes only if the brace added in front is matched by the one added at the end. A raw
  // text of `}{` becomes `{}{}`, whose first brace closes at index 1 rather than 3, so it is
  // refused even though it has as many closing braces as opening ones.
  std::string wrapped;
  wrapped.reserve(raw.size() + 2);
  wrapped.push_back('{');
  wrapped.append(raw);
  wrapped.push_back('}');
  return MatchBrace(wrapped, 0) == wrapped.size() - 1;
}

// Reads JSON values and keeps the path of the value being read, so that a
// failure names the field ("entries[2].added[0].key").
class JsonIn {
 public:
  explicit JsonIn(std::string root) : root_(std::move(root)) {}

  bool failed() const { return error_.has_value(); }
  // Call only once failed() is true; the optional is dereferenced without a check.
  const std::string& error() const { return *error_; }

  // Fails unless `json` has type `want` (described by `words`).
  bool Expect(const Json& json, const std::string& path, bool ok,
              const char* words) {
    // The caller works out `ok` beforehand, so this only turns the answer into a message. False
    // comes back even when an earlier error is kept, so callers can rely on the result to skip a
    // get<>() of the wrong type.
    if (ok) return true;
    // The first failure wins. Readers may carry on after an error, and later complaints must not
    // replace the one that came first in reading order.
    if (!error_) {
      error_ = (path.empty() ? root_ : path) + " must be " + words + ", not " +
               Article(json);
    }
    return false;
  }

  // A member of the top-level value gets its bare name, with no leading dot: `key` at the top,
  // `entries[2].key` further down.
  static std::string Field(const std::string& path, const char* name) {
    return path.empty() ? std::string(name) : path + "." + name;
  }
  // An empty path gives just `[2]`, which is how items appear when a list of entries is read on
  // its own.
  static std::string Item(const std::string& path, size_t i) {
    return path + "[" + std::to_string(i) + "]";
  }

  // For rules other than a wrong type. As in Expect, a message already recorded stays.
  void Fail(std::string message) {
    if (!error_) error_ = std::move(message);
  }
  std::string Where(const std::string& path) const {
    return path.empty() ? root_ : path;
  }

  // Optional members: absent or null leaves `*out` alone.
  void String(const Json& object, const std::string& path, const char* name,
              std::string* out, bool required = false) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) {
      // Null counts as missing here too, but an empty string is accepted as present.
      if (required) Fail(Field(path, name) + " is missing");
      return;
    }
    if (Expect(*it, Field(path, name), it->is_string(), "a string")) {
      *out = it->get<std::string>();
    }
  }
  void Number(const Json& object, const std::string& path, const char* name,
              double* out) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return;
    // Integers pass as well as fractions; both are converted to double.
    if (Expect(*it, Field(path, name), it->is_number(), "a number")) {
      *out = it->get<double>();
    }
  }
  void Bool(const Json& object, const std::string& path, const char* name,
            bool* out) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return;
    if (Expect(*it, Field(path, name), it->is_boolean(), "true or false")) {
      *out = it->get<bool>();
    }
  }

 private:
  static std::string Article(const Json& json) {
    switch (json.type()) {
      case Json::value_t::null:
        return "null";
      case Json::value_t::object:
        return "an object";
      case Json::value_t::array:
        return "an array";
      case Json::value_t::string:
        return "a string";
      case Json::value_t::boolean:
        return "a boolean";
      // Signed, unsigned and floating values are separate types in the library, but read the same
      // to the user.
      default:
        return "a number";
    }
  }

  std::string root_;
  std::optional<std::string> error_;
};

// Returns a partly filled filter after a failure. The error lives in `in`, so the result must not
// be used until the outermost caller has checked failed(); the other Read functions work the same
// way.
AxisFilter ReadFilterJson(JsonIn& in, const Json& json,
                          const std::string& path) {
  AxisFilter filter;
  if (!in.Expect(json, path, json.is_object(), "an object")) return filter;
  auto it = json.find("curvature");
  if (it != json.end() && !it->is_null()) {
    std::string where = JsonIn::Field(path, "curvature");
    if (in.Expect(*it, where, it->is_array(), "an array of numbers")) {
      if (it->empty()) in.Fail(where + " must hold at least one number");
      // The array replaces the curve the filter starts with instead of adding to it. Without a
      // "curvature" member this is never reached and the starting curve stays.
      filter.curvature.clear();
      for (size_t i = 0; i < it->size(); ++i) {
        const Json& value = (*it)[i];
        if (!in.Expect(value, JsonIn::Item(where, i), value.is_number(),
                       "a number")) {
          break;
        }
        filter.curvature.push_back(value.get<double>());
      }
    }
  }
  // These reads still run if the curve was bad, which does no harm because the first error is the
  // one kept.
  in.Number(json, path, "deadzone", &filter.deadzone);
  in.Bool(json, path, "hardwareDetent", &filter.hardware_detent);
  in.Number(json, path, "hardwareDetentAB", &filter.hardware_detent_ab);
  in.Number(json, path, "hardwareDetentMax", &filter.hardware_detent_max);
  in.Bool(json, path, "invert", &filter.invert);
  in.Number(json, path, "saturationX", &filter.saturation_x);
  in.Number(json, path, "saturationY", &filter.saturation_y);
  in.Bool(json, path, "slider", &filter.slider);
  return filter;
}

Binding ReadBindingJson(JsonIn& in, const Json& json, const std::string& path) {
  Binding binding;
  if (!in.Expect(json, path, json.is_object(), "an object")) return binding;
  in.String(json, path, "key", &binding.key, /*required=*/true);
  auto it = json.find("reformers");
  if (it != json.end() && !it->is_null()) {
    std::string where = JsonIn::Field(path, "reformers");
    if (in.Expect(*it, where, it->is_array(), "an array of strings")) {
      for (size_t i = 0; i < it->size(); ++i) {
        const Json& value = (*it)[i];
        if (!in.Expect(value, JsonIn::Item(where, i), value.is_string(),
                       "a string")) {
          break;
        }
        binding.reformers.push_back(value.get<std::string>());
      }
    }
  }
  it = json.find("filterRaw");
  if (it != json.end() && !it->is_null()) {
    if (in.Expect(*it, JsonIn::Field(path, "filterRaw"), it->is_string(),
                  "a string or null")) {
      // Null or absent leaves filter_raw unset, while an empty string sets it to an empty text, so
      // the two cases stay distinct.
      binding.filter_raw = it->get<std::string>();
      if (!IsBalanced(*binding.filter_raw)) {
        in.Fail(in.Where(JsonIn::Field(path, "filterRaw")) +
                " must close every brace and string it opens");
      }
    }
  }
  it = json.find("filter");
  if (it != json.end() && !it->is_null()) {
    // An empty object still sets the filter, with each field at its starting value; only null or
    // absence leaves it unset.
    binding.filter = ReadFilterJson(in, *it, JsonIn::Field(path, "filter"));
  }
  return binding;
}

std::vector<Binding> ReadBindingsJson(JsonIn& in, const Json& object,
                                      const std::string& path,
                                      const char* name) {
  std::vector<Binding> list;
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return list;
  std::string where = JsonIn::Field(path, name);
  if (!in.Expect(*it, where, it->is_array(), "an array")) return list;
  // Stops at the first error found anywhere in the document, not just in this list. After a bad
  // item in "added", the calls for "removed" and "changed" therefore read no items.
  for (size_t i = 0; i < it->size() && !in.failed(); ++i) {
    list.push_back(ReadBindingJson(in, (*it)[i], JsonIn::Item(where, i)));
  }
  return list;
}

DiffEntry ReadEntryJson(JsonIn& in, const Json& json, const std::string& path) {
  DiffEntry entry;
  if (!in.Expect(json, path, json.is_object(), "an object")) return entry;
  in.String(json, path, "key", &entry.key, /*required=*/true);
  in.String(json, path, "name", &entry.name);
  in.Bool(json, path, "isAxis", &entry.is_axis);
  entry.added = ReadBindingsJson(in, json, path, "added");
  entry.removed = ReadBindingsJson(in, json, path, "removed");
  entry.changed = ReadBindingsJson(in, json, path, "changed");
  return entry;
}

std::vector<DiffEntry> ReadEntriesJson(JsonIn& in, const Json& json,
                                       const std::string& path) {
  std::vector<DiffEntry> entries;
  if (!in.Expect(json, path, json.is_array(), "an array")) return entries;
  for (size_t i = 0; i < json.size() && !in.failed(); ++i) {
    entries.push_back(ReadEntryJson(in, json[i], JsonIn::Item(path, i)));
  }
  return entries;
}

}  // namespace

// The member names must match those in ReadFilterJson, which ignores names it doesn't know: a
// rename on one side alone would quietly lose the setting.
Json ToJson(const AxisFilter& f) {
  Json json = Json::object();
  json["curvature"] = f.curvature;
  json["deadzone"] = f.deadzone;
  json["hardwareDetent"] = f.hardware_detent;
  json["hardwareDetentAB"] = f.hardware_detent_ab;
  json["hardwareDetentMax"] = f.hardware_detent_max;
  json["invert"] = f.invert;
  json["saturationX"] = f.saturation_x;
  json["saturationY"] = f.saturation_y;
  json["slider"] = f.slider;
  return json;
}

Json ToJson(const Binding& b) {
  Json json = Json::object();
  json["key"] = b.key;
  json["reformers"] = b.reformers;
  // Written as null when unset, whereas "filter" below is left out altogether. ReadBindingJson
  // treats both forms as unset.
  json["filterRaw"] = b.filter_raw ? Json(*b.filter_raw) : Json(nullptr);
  if (b.filter) json["filter"] = ToJson(*b.filter);
  return json;
}

Json ToJson(const DiffEntry& e) {
  // An empty list is written as `[]`, so all three members are present in each entry.
  auto list = [](const std::vector<Binding>& bindings) {
    Json array = Json::array();
    for (const Binding& b : bindings) array.push_back(ToJson(b));
    return array;
  };
  Json json = Json::object();
  json["key"] = e.key;
  json["name"] = e.name;
  json["isAxis"] = e.is_axis;
  json["added"] = list(e.added);
  json["removed"] = list(e.removed);
  json["changed"] = list(e.changed);
  return json;
}

Json ToJson(const std::vector<DiffEntry>& entries) {
  Json array = Json::array();
  for (const DiffEntry& e : entries) array.push_back(ToJson(e));
  return array;
}

Json ToJson(const DeviceDiff& d) {
  Json json = Json::object();
  json["deviceName"] = d.device_name;
  json["entries"] = ToJson(d.entries);
  if (!d.other_blocks.empty()) {
    Json blocks = Json::array();
    for (const ProfileBlock& b : d.other_blocks) {
      // Each inner pair starts with a string, so the library builds an object from the braces, not
      // an array of arrays.
      blocks.push_back({{"name", b.name}, {"body", b.body}});
    }
    json["otherBlocks"] = std::move(blocks);
  }
  // Being present is itself the sign of damage; an undamaged profile has no such member.
  if (d.damage) json["endsEarlyAtLine"] = d.damage->line;
  return json;
}

template <>
Result<AxisFilter> FromJson<AxisFilter>(const Json& json) {
  // The root name is used only when the value as a whole has the wrong type, as in "filter must be
  // an object, not an array". Errors further in name the member alone.
  JsonIn in("filter");
  AxisFilter filter = ReadFilterJson(in, json, "");
  if (in.failed()) return Error(in.error());
  return filter;
}

template <>
Result<Binding> FromJson<Binding>(const Json& json) {
  JsonIn in("binding");
  Binding binding = ReadBindingJson(in, json, "");
  if (in.failed()) return Error(in.error());
  return binding;
}

template <>
Result<DiffEntry> FromJson<DiffEntry>(const Json& json) {
  JsonIn in("entry");
  DiffEntry entry = ReadEntryJson(in, json, "");
  if (in.failed()) return Error(in.error());
  return entry;
}

template <>
Result<std::vector<DiffEntry>> FromJson<std::vector<DiffEntry>>(
    const Json& json) {
  JsonIn in("entries");
  std::vector<DiffEntry> entries = ReadEntriesJson(in, json, "");
  if (in.failed()) return Error(in.error());
  return entries;
}

template <>
Result<DeviceDiff> FromJson<DeviceDiff>(const Json& json) {
  JsonIn in("profile");
  DeviceDiff diff;
  // Everything below looks up members, so there is nothing to read from any other type.
  if (!in.Expect(json, "", json.is_object(), "an object")) {
    return Error(in.error());
  }
  in.String(json, "", "deviceName", &diff.device_name);
  auto it = json.find("entries");
  if (it != json.end() && !it->is_null()) {
    diff.entries = ReadEntriesJson(in, *it, "entries");
  }
  it = json.find("otherBlocks");
  if (it != json.end() && !it->is_null() &&
      in.Expect(*it, "otherBlocks", it->is_array(), "an array")) {
    for (size_t i = 0; i < it->size() && !in.failed(); ++i) {
      const Json& block = (*it)[i];
      std::string where = JsonIn::Item("otherBlocks", i);
      if (!in.Expect(block, where, block.is_object(), "an object")) break;
      ProfileBlock b;
      in.String(block, where, "name", &b.name, /*required=*/true);
      in.String(block, where, "body", &b.body);
      // Skipped after a failed read, since name and body may then not hold what the JSON said.
      if (!in.failed() && !IsBalanced(b.body)) {
        in.Fail(where + ".body must close every brace and string it opens");
      }
      // Entries have to come in through "entries"; a raw block of the same name would be a second
      // source for them.
      if (!in.failed() && IsModelledBlock(b.name)) {
        in.Fail(where + ".name cannot be " + b.name +
                ", which holds the profile's entries");
      }
      diff.other_blocks.push_back(std::move(b));
    }
  }
  it = json.find("endsEarlyAtLine");
  if (it != json.end() && !it->is_null() &&
      in.Expect(*it, "endsEarlyAtLine", it->is_number(), "a number")) {
    if (it->is_number_integer() && it->get<int64_t>() >= 1 &&
        it->get<int64_t>() <= INT_MAX) {
      diff.damage = ProfileDamage{it->get<int>()};
    } else {
      in.Fail("endsEarlyAtLine must be a line number from 1, not " +
              it->dump());
    }
  }
  // One check covers all the reads above, so a half-read profile is never returned.
  if (in.failed()) return Error(in.error());
  return diff;
}

}  // namespace stickwise
