#include "bridge/dispatch.h"

#include <exception>
#include <stdexcept>

namespace stickwise {
namespace {

bool Matches(const Json& value, ArgType type) {
  switch (type) {
    case ArgType::kString:
      return value.is_string();
    case ArgType::kNumber:
      return value.is_number();
    case ArgType::kInteger:
      return value.is_number_integer() ||
             (value.is_number_float() &&
              value.get<double>() == static_cast<double>(static_cast<long long>(
                                         value.get<double>())));
    case ArgType::kBoolean:
      return value.is_boolean();
    case ArgType::kObject:
      return value.is_object();
    case ArgType::kArray:
      return value.is_array();
  }
  return false;
}

std::string_view JsonTypeWords(const Json& value) {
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
    default:
      return "an integer";
  }
}

}  // namespace

std::string_view ArgTypeWords(ArgType type) {
  switch (type) {
    case ArgType::kString:
      return "a string";
    case ArgType::kNumber:
      return "a number";
    case ArgType::kInteger:
      return "an integer";
    case ArgType::kBoolean:
      return "a boolean";
    case ArgType::kObject:
      return "an object";
    case ArgType::kArray:
      return "an array";
  }
  return "a value";
}

void CommandTable::Add(std::string name, std::vector<ArgSpec> args,
                       Handler handler) {
  entries_.emplace(std::move(name), Entry{std::move(args), std::move(handler)});
}

bool CommandTable::Contains(std::string_view name) const {
  return entries_.find(name) != entries_.end();
}

std::vector<std::string> CommandTable::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, entry] : entries_) names.push_back(name);
  return names;
}

Result<Json> CommandTable::Invoke(std::string_view name,
                                  const Json& args) const {
  auto it = entries_.find(name);
  if (it == entries_.end()) {
    return Error("unknown command \"" + std::string(name) + "\"");
  }
  const std::string& command = it->first;
  static const Json kNoArgs = Json::object();
  const Json& object = args.is_null() ? kNoArgs : args;
  if (!object.is_object()) {
    return Error("the arguments of " + command + " must be an object, not " +
                 std::string(JsonTypeWords(object)));
  }
  for (const ArgSpec& spec : it->second.args) {
    auto found = object.find(spec.name);
    if (found == object.end()) {
      return Error(command + " needs the argument " + spec.name + " (" +
                   std::string(ArgTypeWords(spec.type)) + ")");
    }
    if (!Matches(*found, spec.type)) {
      return Error("the argument " + spec.name + " of " + command +
                   " must be " + std::string(ArgTypeWords(spec.type)) +
                   ", not " + std::string(JsonTypeWords(*found)));
    }
  }
  try {
    return it->second.handler(Args(object));
  } catch (const std::exception& e) {
    return Error(command + " failed: " + e.what());
  } catch (...) {
    return Error(command + " failed");
  }
}

}  // namespace stickwise
