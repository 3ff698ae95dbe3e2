/*
 * Loads one seat from installation folders and prints it as a single line of JSON. CommandsCli
 * reads the words, LoadSeatFromFolders scans, builds the catalogue and loads, and AppendSeatJson
 * writes the result into one string that goes to the stream in a single write. The Append
 * functions add to the end of that string and leave commas between values to their callers.
 * Failures in CommandsCli pass through Fail, and except for a failed write they leave the output
 * stream untouched.
 */
#include "cli/commands_cli.h"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "base/json.h"
#include "data/catalogue.h"
#include "data/command_loader.h"
#include "data/derivation.h"

namespace stickwise {
namespace {

constexpr const char* kUsage =
    "usage: stickwise commands FOLDER... --module ID [--seat ID]";

// Appends `text` as a JSON string: quotes, backslashes and control
// characters escaped as the JSON library escapes them, everything else
// (UTF-8 included) copied.
void AppendJsonString(std::string* out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // The bytes that need an escape, looked up rather than compared.
  static constexpr auto kEscaped = [] {
    // Built at compile time: the 32 control bytes, the quote and the backslash are marked, 34 of
    // 256.
    std::array<bool, 256> escaped{};
    for (int c = 0; c < 0x20; ++c) escaped[c] = true;
    escaped['"'] = escaped['\\'] = true;
    return escaped;
  }();
  out->push_back('"');
  // `run` is the start of the stretch not yet copied. Plain bytes are only stepped over, and the
  // stretch is copied whole when an escape or the end comes: for a"b, `a` is copied at i = 1,
  // `run` becomes 2, and the last append copies `b`.
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A char may be signed; without the cast a UTF-8 byte above 0x7f could index before the table.
    auto c = static_cast<unsigned char>(text[i]);
    if (!kEscaped[c]) continue;
    out->append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out->append("\\\"");
        break;
      case '\\':
        out->append("\\\\");
        break;
      case '\b':
        out->append("\\b");
        break;
      case '\f':
        out->append("\\f");
        break;
      case '\n':
        out->append("\\n");
        break;
      case '\r':
        out->append("\\r");
        break;
      case '\t':
        out->append("\\t");
        break;
      default:
        // Only control bytes below 0x20 get here, so two digits after the zeros are enough: 0x1b
        // gives 1 from its high four bits and b from its low four.
        out->append("\\u00");
        out->push_back(kHex[c >> 4]);
        out->push_back(kHex[c & 15]);
    }
  }
  out->append(text.data() + run, text.size() - run);
  out->push_back('"');
}

// The compact form of `json` (what json.dump() gives), written without the
// library's per-character UTF-8 checks: a seat's list is a few hundred
// kilobytes, and the library's writer took longer than loading the seat.
void AppendCompactJson(std::string* out, const Json& json) {
  // get_ref reaches the stored value without a copy and throws if the type asked for is not the
  // stored one, so each case must name its own type.
  switch (json.type()) {
    case Json::value_t::object: {
      out->push_back('{');
      bool first = true;
      for (const auto& [key, value] : json.get_ref<const Json::object_t&>()) {
        if (!first) out->push_back(',');
        first = false;
        AppendJsonString(out, key);
        out->push_back(':');
        AppendCompactJson(out, value);
      }
      out->push_back('}');
      break;
    }
    case Json::value_t::array: {
      out->push_back('[');
      bool first = true;
      for (const Json& value : json.get_ref<const Json::array_t&>()) {
        if (!first) out->push_back(',');
        first = false;
        AppendCompactJson(out, value);
      }
      out->push_back(']');
      break;
    }
    case Json::value_t::string:
      AppendJsonString(out, json.get_ref<const Json::string_t&>());
      break;
    case Json::value_t::boolean:
      out->append(json.get_ref<const Json::boolean_t&>() ? "true" : "false");
      break;
    case Json::value_t::null:
      out->append("null");
      break;
    case Json::value_t::number_integer:
      out->append(
          std::to_string(json.get_ref<const Json::number_integer_t&>()));
      break;
    case Json::value_t::number_unsigned:
      out->append(
          std::to_string(json.get_ref<const Json::number_unsigned_t&>()));
      break;
    // Floating-point values land here, so the library decides how their digits are written.
    default:
      out->append(json.dump());
  }
}

int Fail(std::ostream& err, const std::string& message) {
  err << "stickwise commands: " << message << "\n";
  return 2;
}

// Commands without a key count only towards the total. Four commands, one with a stock key, two
// with derived keys and one with none, give total 4, keyed 3, stock 1, derived 2 and user 0.
Json Counts(const std::vector<Command>& commands) {
  int keyed = 0;
  int stock = 0;
  int derived = 0;
  int user = 0;
  for (const Command& command : commands) {
    if (!command.key) continue;
    ++keyed;
    if (command.key_source == KeySource::kStock) ++stock;
    if (command.key_source == KeySource::kDerived) ++derived;
    if (command.key_source == KeySource::kUser) ++user;
  }
  Json by_source = Json::object();
  by_source["stock"] = stock;
  by_source["derived"] = derived;
  by_source["user"] = user;
  Json counts = Json::object();
  counts["total"] = commands.size();
  counts["keyed"] = keyed;
  counts["bySource"] = std::move(by_source);
  return counts;
}

// The seat's JSON (LoadedSeat::ToJson) followed by "counts", written
// straight from the seat: building the JSON tree of a thousand commands
// first cost more than loading them.
void AppendSeatJson(std::string* out, const LoadedSeat& seat) {
  // The field names repeat those of LoadedSeat::ToJson by hand, so a change to one has to be made
  // in both; the command's test compares the two.
  out->append("{\"aircraft\":");
  AppendCompactJson(out, JsonOf(seat.aircraft));
  out->append(",\"seat\":");
  AppendJsonString(out, seat.seat);
  out->append(",\"commands\":[");
  for (size_t i = 0; i < seat.commands.size(); ++i) {
    const Command& command = seat.commands[i];
    out->append(i == 0 ? "{\"name\":" : ",{\"name\":");
    AppendJsonString(out, command.name);
    out->append(",\"categories\":[");
    for (size_t c = 0; c < command.categories.size(); ++c) {
      if (c > 0) out->push_back(',');
      AppendJsonString(out, command.categories[c]);
    }
    out->append("],\"key\":");
    if (command.key) {
      AppendJsonString(out, *command.key);
    } else {
      out->append("null");
    }
    out->append(",\"keySource\":");
    AppendJsonString(out, KeySourceName(command.key_source));
    out->append(command.is_axis ? ",\"isAxis\":true}" : ",\"isAxis\":false}");
  }
  out->append("],\"categories\":[");
  for (size_t c = 0; c < seat.categories.size(); ++c) {
    if (c > 0) out->push_back(',');
    AppendJsonString(out, seat.categories[c]);
  }
  out->append("],\"derivation\":");
  const DerivationReport& report = seat.derivation;
  // The kNoSymbols report goes through its own ToJson. Any other state is written below as
  // "checked", so a new state would need its own branch.
  if (report.state == DerivationReport::State::kNoSymbols) {
    AppendCompactJson(out, report.ToJson());
  } else {
    out->append("{\"state\":\"checked\",\"check\":");
    AppendCompactJson(out, report.check.ToJson());
    out->append(",\"derived\":{\"byName\":{");
    bool first = true;
    for (const auto& [name, key] : report.derived.by_name) {
      if (!first) out->push_back(',');
      first = false;
      AppendJsonString(out, name);
      out->push_back(':');
      AppendJsonString(out, key);
    }
    out->append("},\"provenance\":{");
    // `first` serves both maps and must be reset, or provenance would open with a comma once
    // byName had an entry.
    first = true;
    for (const auto& [name, provenance] : report.derived.provenance) {
      if (!first) out->push_back(',');
      first = false;
      AppendJsonString(out, name);
      out->push_back(':');
      AppendJsonString(out, ProvenanceName(provenance));
    }
    // The text closes provenance before allStated, then closes derived and derivation with the
    // last two braces.
    out->append(report.derived.all_stated ? "},\"allStated\":true}}"
                                          : "},\"allStated\":false}}");
  }
  out->append(",\"stockLayouts\":[");
  for (size_t l = 0; l < seat.stock_layouts.size(); ++l) {
    if (l > 0) out->push_back(',');
    AppendCompactJson(out, seat.stock_layouts[l].ToJson());
  }
  out->append("],\"diagnostics\":[");
  for (size_t d = 0; d < seat.diagnostics.size(); ++d) {
    if (d > 0) out->push_back(',');
    AppendJsonString(out, seat.diagnostics[d]);
  }
  out->append("],\"counts\":");
  AppendCompactJson(out, Counts(seat.commands));
  out->push_back('}');
}

}  // namespace

Result<LoadedSeat> LoadSeatFromFolders(const std::vector<std::string>& folders,
                                       const std::string& module_id,
                                       std::optional<std::string> seat_id) {
  std::vector<SourceFile> files;
  for (const std::string& folder : folders) {
    auto scanned = ScanInstallation(folder, nullptr);
    if (!scanned) return Error(scanned.error());
    files.insert(files.end(), scanned->begin(), scanned->end());
  }
  Catalogue catalogue = BuildCatalogue(files);
  // `module` points into `catalogue`, which therefore has to stay alive and unchanged until
  // LoadSeat returns.
  const ModuleEntry* module = catalogue.Find(module_id);
  if (module == nullptr) {
    return Error("no module " + module_id + " in the folders given");
  }
  // A seat id given by the caller goes to LoadSeat unchecked, so an unknown one is reported in the
  // loader's own words.
  if (!seat_id) {
    std::vector<std::string> ids;
    for (const auto& [id, seat] : module->seats) ids.push_back(id);
    seat_id = DefaultSeat(ids, module->id).value_or("");
  }
  // As the window does: the shared numbers when they can be collected,
  // none when a read fails.
  auto numbers = CollectSharedCommandNumbers(catalogue.modules);
  return LoadSeat(*module, *seat_id, catalogue.shared,
                  numbers ? *numbers : SharedCommandNumbers{},
                  InstallationReader(folders));
}

int CommandsCli(const std::vector<std::string>& args, std::ostream& out,
                std::ostream& err) {
  std::vector<std::string> folders;
  std::optional<std::string> module_id;
  std::optional<std::string> seat_id;
  // Words are taken left to right: options may stand before, between or after folders, and a
  // repeated option keeps its last value.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--module" || arg == "--seat") {
      // The line below takes the next word as the value, whatever it starts with, and steps the
      // loop past it; this check keeps that index in range.
      if (i + 1 >= args.size()) return Fail(err, arg + " needs a value");
      (arg == "--module" ? module_id : seat_id) = args[++i];
    } else if (arg.rfind("--", 0) == 0) {
      return Fail(err, "unknown option " + arg + " (" + kUsage + ")");
    } else {
      folders.push_back(arg);
    }
  }
  // Folders are checked before the module, so with neither given the plain usage line is the
  // answer.
  if (folders.empty()) return Fail(err, kUsage);
  if (!module_id)
    return Fail(err, "--module is missing (" + std::string(kUsage) + ")");

  auto loaded = LoadSeatFromFolders(folders, *module_id, seat_id);
  if (!loaded) return Fail(err, loaded.error());

  // The seat's fields moved into a new object with room for "counts"
  // (adding to the full object would copy its values).
  std::string text;
  // 1 << 19 is 524,288 bytes, so a list of a few hundred kilobytes is built without regrowing the
  // string.
  text.reserve(1 << 19);
  AppendSeatJson(&text, *loaded);
  text.push_back('\n');
  out << text;
  // The stream tests false when the write failed, which makes the answer 2 even though the seat
  // loaded.
  return out ? 0 : Fail(err, "cannot write the output");
}

}  // namespace stickwise
