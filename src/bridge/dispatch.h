// The one table from command name to handler, shared by every shell.
//
// A call is a name and one JSON object of arguments. Before a handler runs,
// the table checks that the name exists (exact, case-sensitive) and that every
// declared argument is present with the declared JSON type; extra arguments
// are ignored. Handlers answer a Result<Json>; Invoke never throws, so no
// exception crosses the bridge: anything a handler throws becomes a message.
//
// Thread safety: Add() only before the table is shared; Invoke() from any
// thread at once (handlers guard their own state).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace stickwise {

enum class ArgType { kString, kNumber, kInteger, kBoolean, kObject, kArray };

struct ArgSpec {
  std::string name;
  ArgType type;
};

// Checked arguments. Accessors for declared arguments cannot fail.
class Args {
 public:
  explicit Args(const Json& object) : object_(object) {}
  const std::string& Str(const char* name) const {
    return object_.at(name).get_ref<const std::string&>();
  }
  double Num(const char* name) const { return object_.at(name).get<double>(); }
  long long Int(const char* name) const {
    return object_.at(name).get<long long>();
  }
  bool Bool(const char* name) const { return object_.at(name).get<bool>(); }
  const Json& Raw(const char* name) const { return object_.at(name); }
  // Optional arguments: present and of the right type, or absent.
  bool Has(const char* name) const {
    return object_.contains(name) && !object_.at(name).is_null();
  }

 private:
  const Json& object_;
};

using Handler = std::function<Result<Json>(const Args&)>;

class CommandTable {
 public:
  // REQUIRES: name not added before.
  void Add(std::string name, std::vector<ArgSpec> args, Handler handler);

  // Runs the named command. Rejections (unknown name, arguments not an
  // object, missing or mistyped argument) name the command and the argument.
  Result<Json> Invoke(std::string_view name, const Json& args) const;

  bool Contains(std::string_view name) const;
  std::vector<std::string> Names() const;

 private:
  struct Entry {
    std::vector<ArgSpec> args;
    Handler handler;
  };
  std::map<std::string, Entry, std::less<>> entries_;
};

// "a string", "a number", ...: the words the rejections use.
std::string_view ArgTypeWords(ArgType type);

}  // namespace stickwise
