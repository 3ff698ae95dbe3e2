// The one table from command name to handler, shared by every shell.
//
// A call is a name and one JSON object of arguments. Each command declares
// its arguments (name, shape, whether it may be absent) and the shape of its
// answer. Before a handler runs, the table checks that the name exists
// (exact, case-sensitive) and that every declared argument fits its shape;
// arguments a command does not declare are ignored. Handlers answer a
// Result<Json>; Invoke never throws, so no exception crosses the bridge:
// anything a handler throws becomes a message.
//
// The declarations also make the command manifest, from which the page's
// typed bridge is generated, and, with answer checking on, every answer is
// held against its declared shape.
//
// Thread safety: Add() only before the table is shared; Invoke() from any
// thread at once (handlers guard their own state).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "base/schema.h"

namespace stickwise {

class Shell;

struct ArgSpec {
  ArgSpec(std::string name, Schema schema, bool optional = false)
      : name(std::move(name)), schema(std::move(schema)), optional(optional) {}
  std::string name;
  // What the argument holds; Schema::...OrNull() when null is allowed.
  Schema schema;
  // May be absent. An argument that is neither optional nor nullable must be
  // given; null is a value like any other and must fit the shape.
  bool optional;
};

// An argument that may be absent.
inline ArgSpec OptionalArg(std::string name, Schema schema) {
  return ArgSpec(std::move(name), std::move(schema), /*optional=*/true);
}

// Checked arguments. Accessors for declared arguments cannot fail: Str, Num,
// Int, Bool and Raw for arguments that are always there and not null; the
// Opt… accessors answer nullopt for an argument that is absent or null.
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
  // Present and not null.
  bool Has(const char* name) const {
    return object_.contains(name) && !object_.at(name).is_null();
  }
  std::optional<std::string> OptStr(const char* name) const {
    if (!Has(name)) return std::nullopt;
    return Str(name);
  }
  std::optional<long long> OptInt(const char* name) const {
    if (!Has(name)) return std::nullopt;
    return Int(name);
  }
  std::optional<bool> OptBool(const char* name) const {
    if (!Has(name)) return std::nullopt;
    return Bool(name);
  }

 private:
  const Json& object_;
};

using Handler = std::function<Result<Json>(const Args&)>;

class CommandTable {
 public:
  // Registers the command `name`. Each name is registered once: a second
  // registration is a programming error and throws std::logic_error
  // ("the command <name> is registered twice"), leaving the first in place,
  // so that a program that registers a name twice stops at start-up.
  void Add(std::string name, std::vector<ArgSpec> args, Schema result,
           Handler handler);

  // Runs the named command. Rejections (unknown name, arguments not an
  // object, a missing or mistyped argument) name the command and the
  // argument; a mistyped argument, at any depth, is refused with
  //   the argument <where> of <command> must be <shape>, not <found>
  // ("the argument nameParts[1] of file.save must be a string or null,
  // not an integer").
  Result<Json> Invoke(std::string_view name, const Json& args) const;

  bool Contains(std::string_view name) const;
  std::vector<std::string> Names() const;

  // Every command with its arguments and answer, in name order:
  //   {"commands": [{"name", "args": [{"name", "type", "optional"}],
  //                  "result"}],
  //    "types": {name: shape}}
  // with shapes as Schema::Describe writes them. Fails when two different
  // shapes carry one name.
  Result<Json> Manifest() const;

  // The shell the page runs in, for commands that open its dialogs or hand
  // it a download; null until a shell registers its commands
  // (RegisterShellCommands). Set it before the table is shared.
  void AttachShell(Shell* shell) { shell_ = shell; }
  Shell* shell() const { return shell_; }

 private:
  struct Entry {
    std::vector<ArgSpec> args;
    Schema result;
    Handler handler;
  };
  std::map<std::string, Entry, std::less<>> entries_;
  Shell* shell_ = nullptr;
};

// Answer checking, for the test binary and end-to-end runs: with it on, an
// answer that departs from its command's declared shape becomes the failure
//   <command> answered what its declaration does not allow: <where> must be
//   <shape>, not <found>
// and is also handed to `on_drift` when one is given. Off by default; the
// program turns it on when STICKWISE_CHECK_ANSWERS=1 is in its environment.
// Thread-safe; meant to be set once before any call.
void CheckAnswers(bool on,
                  std::function<void(const std::string&)> on_drift = {});

}  // namespace stickwise
