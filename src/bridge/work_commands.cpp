/*
 * Lets the page load, save and clear the work kept for one module, seat and device, and take the
 * start-up warning once. Loading turns the stored record into JSON and adds the time since it was
 * saved. Saving goes the other way: it stamps the device and the clock's time onto the page's
 * record before WorkRecord::FromJson checks it. EntryShapes describes the record in both
 * directions, so a new field is added there once.
 */
#include "bridge/work_commands.h"

#include <memory>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/settings_store.h"
#include "data/settings_records.h"
#include "data/settings_recovery.h"

namespace stickwise {
namespace {

using S = Schema;

// The shapes of a profile's entries as data/profile_format.h writes them.
// As an argument (`input`) every field but the keys may be left out, as
// the reader allows, and the type carries an "Input" suffix.
struct EntryShapes {
  explicit EntryShapes(bool input) : input_(input) {}

  Schema Filter() const {
    return S::Named(
        Name("AxisFilter"),
        S::Object({F("curvature", S::Array(S::Number())),
                   F("deadzone", S::Number()),
                   F("hardwareDetent", S::Boolean()),
                   F("hardwareDetentAB", S::Number()),
                   F("hardwareDetentMax", S::Number()),
                   F("invert", S::Boolean()), F("saturationX", S::Number()),
                   F("saturationY", S::Number()), F("slider", S::Boolean())}));
  }
  // `filter` uses OptionalField and not F, so it may be missing even from a record the program
  // writes.
  Schema Binding() const {
    return S::Named(Name("Binding"),
                    S::Object({{"key", S::String()},
                               F("reformers", S::Array(S::String())),
                               F("filterRaw", S::String().OrNull()),
                               OptionalField("filter", Filter())}));
  }
  Schema Entry() const {
    return S::Named(Name("DiffEntry"),
                    S::Object({{"key", S::String()},
                               F("name", S::String()),
                               F("isAxis", S::Boolean()),
                               F("added", S::Array(Binding())),
                               F("removed", S::Array(Binding())),
                               F("changed", S::Array(Binding()))}));
  }
  Schema Record() const {
    // `entries` is the one field an argument must carry. The shape sets no minimum length; a
    // record without an entry is turned down by WorkRecord::FromJson in work.save.
    return S::Named(Name("WorkRecord"),
                    S::Object({{"entries", S::Array(Entry())},
                               F("learnedFrom", S::Array(Entry()).OrNull()),
                               F("loadedFrom", S::String().OrNull()),
                               // Taken from the call and the clock when saving.
                               F("deviceId", S::String()),
                               F("savedAt", S::Integer())}));
  }

 private:
  // The two variants require different fields and so cannot share a name: Filter() is "AxisFilter"
  // in an answer and "AxisFilterInput" in an argument.
  std::string Name(const char* name) const {
    return input_ ? std::string(name) + "Input" : std::string(name);
  }
  // A field every record written has; an argument may leave it out.
  Field F(const char* name, Schema schema) const {
    // input_ doubles as the optional flag: F("name", ...) is required in DiffEntry and may be left
    // out of DiffEntryInput.
    return Field(name, std::move(schema), /*optional=*/input_);
  }
  bool input_;
};

// The arguments naming one module, seat and device.
std::vector<ArgSpec> ContextArgs() {
  // seatId must be a string here, unlike in the save commands, where it may be null or absent.
  return {{"moduleId", S::String()},
          {"seatId", S::String()},
          {"deviceId", S::String()}};
}

}  // namespace

void RegisterWorkCommands(CommandTable& table, SettingsStore& settings,
                          Clock& clock,
                          std::optional<std::string> startup_warning) {
  SettingsStore* store = &settings;
  Clock* time = &clock;
  table.Add(
      "work.load", ContextArgs(),
      S::Named("StoredWork", S::Object({{"record", EntryShapes(false).Record()},
                                        {"elapsed", S::String()}}))
          .OrNull(),
      [store, time](const Args& args) -> Result<Json> {
        auto record = LoadWork(*store, args.Str("moduleId"), args.Str("seatId"),
                               args.Str("deviceId"));
        // Having no record is a normal answer, which is why the schema above ends in OrNull().
        if (!record) return Json(nullptr);
        Json json = Json::object();
        json["record"] = record->ToJson();
        // Worked out at each load against the clock that work.save stamps records with.
        json["elapsed"] = FormatElapsed(record->saved_at, time->EpochMs());
        return json;
      });
  std::vector<ArgSpec> save_args = ContextArgs();
  save_args.emplace_back("record", EntryShapes(true).Record());
  table.Add(
      "work.save", save_args, S::Boolean(),
      [store, time](const Args& args) -> Result<Json> {
        // A copy, because two of its fields are overwritten before it is parsed.
        Json raw = args.Raw("record");
        // Replaces whatever the page sent, so a record loaded for one device and saved for another
        // carries the new device's id and a fresh time. Both must be set before FromJson reads
        // them.
        raw["deviceId"] = args.Str("deviceId");
        raw["savedAt"] = time->EpochMs();
        auto record = WorkRecord::FromJson(raw);
        if (!record) {
          return Error("record must be a work record with at least one entry");
        }
        // The page has two results to handle: a malformed record is an error, while SaveWork's own
        // result comes back as true or false.
        return Json(SaveWork(*store, args.Str("moduleId"), args.Str("seatId"),
                             args.Str("deviceId"), *record));
      });
  table.Add("work.clear", ContextArgs(), S::Null(),
            [store](const Args& args) -> Result<Json> {
              ClearWork(*store, args.Str("moduleId"), args.Str("seatId"),
                        args.Str("deviceId"));
              return Json(nullptr);
            });

  // The note must outlive this function, so the handler shares ownership of it; Take() gives the
  // text once and nothing afterwards.
  auto note = std::make_shared<OneTimeNote>(std::move(startup_warning));
  table.Add("settings.take_warning", {}, S::String().OrNull(),
            [note](const Args&) -> Result<Json> {
              std::optional<std::string> text = note->Take();
              return text ? Json(*text) : Json(nullptr);
            });
}

}  // namespace stickwise
