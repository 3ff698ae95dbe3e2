/*
 * Runs commands by name and turns what happens into a Result: Invoke finds the entry, checks the
 * arguments, calls the handler inside a try block and, while answer checking is on, passes the
 * answer through Checked. The entries belong to one table, but the checking switch and the drift
 * reporter are shared by the whole process, so CheckAnswers also affects tables that already
 * exist. Invoke reads the entries without a lock, which is why Add has to be finished before calls
 * begin.
 */
#include "bridge/dispatch.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <stdexcept>

namespace stickwise {
namespace {

std::atomic<bool> checking_answers{false};

std::mutex& DriftMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<void(const std::string&)>& DriftReporter() {
  static std::function<void(const std::string&)> reporter;
  return reporter;
}

// The answer as it goes out: itself, or the failure that its drift from the
// declared shape makes of it.
Result<Json> Checked(const std::string& command, const Schema& shape,
                     Result<Json> answer) {
  if (!answer) return answer;
  auto mismatch = shape.Check(*answer, Schema::Strictness::kExact);
  if (!mismatch) return answer;
  std::string message =
      command + " answered what its declaration does not allow: " +
      (mismatch->where.empty() ? "the answer" : mismatch->where) + " must be " +
      mismatch->expected + ", not " + mismatch->found;
  // The reporter is copied under the lock and called after its release, so a reporter may itself
  // call CheckAnswers without deadlocking on the mutex.
  std::function<void(const std::string&)> reporter;
  {
    std::lock_guard lock(DriftMutex());
    reporter = DriftReporter();
  }
  if (reporter) reporter(message);
  return Error(message);
}

// "nameParts[1]", "record.entries": the part `where` of the argument `name`.
std::string PathIn(const std::string& name, const std::string& where) {
  // A path that starts with an index joins without a dot: `filters` and `[0].name` give
  // `filters[0].name`.
  if (where.empty() || where[0] == '[') return name + where;
  return name + "." + where;
}

}  // namespace

void CheckAnswers(bool on, std::function<void(const std::string&)> on_drift) {
  {
    std::lock_guard lock(DriftMutex());
    DriftReporter() = std::move(on_drift);
  }
  // Set last, so a call that sees checking turned on also finds the new reporter in place.
  checking_answers = on;
}

void CommandTable::Add(std::string name, std::vector<ArgSpec> args,
                       Schema result, Handler handler) {
  // try_emplace leaves the existing entry alone when the name is taken. The message below reads
  // the name from the map because `name` may have been moved from.
  auto [it, added] = entries_.try_emplace(
      std::move(name),
      Entry{std::move(args), std::move(result), std::move(handler)});
  if (!added) {
    throw std::logic_error("the command " + it->first + " is registered twice");
  }
}

bool CommandTable::Contains(std::string_view name) const {
  return entries_.find(name) != entries_.end();
}

std::vector<std::string> CommandTable::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, entry] : entries_) names.push_back(name);
  return names;
}

Result<Json> CommandTable::Manifest() const {
  // Collected across all commands, so a name with two shapes is noticed even when they sit in
  // different commands.
  std::map<std::string, Json> types;
  std::vector<std::string> conflicts;
  Json commands = Json::array();
  for (const auto& [name, entry] : entries_) {
    Json args = Json::array();
    for (const ArgSpec& spec : entry.args) {
      args.push_back(Json{{"name", spec.name},
                          {"type", spec.schema.Describe(types, conflicts)},
                          {"optional", spec.optional}});
    }
    commands.push_back(
        Json{{"name", name},
             {"args", std::move(args)},
             {"result", entry.result.Describe(types, conflicts)}});
  }
  if (!conflicts.empty()) {
    return Error("two different shapes are both called " + conflicts[0]);
  }
  Json named = Json::object();
  for (auto& [name, shape] : types) named[name] = std::move(shape);
  return Json{{"commands", std::move(commands)}, {"types", std::move(named)}};
}

Result<Json> CommandTable::Invoke(std::string_view name,
                                  const Json& args) const {
  auto it = entries_.find(name);
  if (it == entries_.end()) {
    return Error("unknown command \"" + std::string(name) + "\"");
  }
  const std::string& command = it->first;
  const Entry& entry = it->second;
  static const Json kNoArgs = Json::object();
  // Null counts as an empty object, so a command without required arguments can be called with
  // null.
  const Json& object = args.is_null() ? kNoArgs : args;
  if (!object.is_object()) {
    return Error("the arguments of " + command + " must be an object, not " +
                 JsonTypeWords(object));
  }
  // Follows the declarations, not the members of the object, so the first declared argument that
  // does not fit is the one reported.
  for (const ArgSpec& spec : entry.args) {
    auto found = object.find(spec.name);
    if (found == object.end()) {
      if (spec.optional) continue;
      return Error(command + " needs the argument " + spec.name + " (" +
                   spec.schema.Words() + ")");
    }
    if (auto mismatch =
            spec.schema.Check(*found, Schema::Strictness::kLenient)) {
      return Error("the argument " + PathIn(spec.name, mismatch->where) +
                   " of " + command + " must be " + mismatch->expected +
                   ", not " + mismatch->found);
    }
  }
  Result<Json> answer = Error(command + " failed");
  try {
    // Args keeps a reference to the object, so a handler must not hold on to it after the call.
    answer = entry.handler(Args(object));
  } catch (const std::exception& e) {
    return Error(command + " failed: " + e.what());
  } catch (...) {
    return Error(command + " failed");
  }
  if (!checking_answers) return answer;
  return Checked(command, entry.result, std::move(answer));
}

}  // namespace stickwise
