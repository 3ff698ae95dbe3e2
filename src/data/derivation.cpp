#include "data/derivation.h"

#include <set>
#include <utility>

#include "data/global_commands.h"
#include "data/js_text.h"
#include "data/line_fields.h"
#include "data/lua_text.h"

namespace stickwise {
namespace {

// ^[A-Za-z_][A-Za-z0-9_]*\.[A-Za-z0-9_]+$  -- a table entry.
bool IsQualified(std::string_view symbol) {
  LineScan s(symbol);
  std::string_view table, entry;
  return s.Ident(&table) && s.Char('.') && s.Word(&entry) && s.AtEnd();
}

// Appends a number of a key as the simulator writes it (Lua's tostring),
// "nil" when absent.
void AppendPart(std::string* key, std::optional<double> number) {
  if (!number) {
    key->append("nil");
    return;
  }
  AppendLuaToString(key, *number);
}

// The provenance of a key built from numbers of provenances `a` and `b`:
// counted when either is, else from the table when either is.
Provenance Worse(Provenance a, Provenance b) {
  return static_cast<int>(a) > static_cast<int>(b) ? a : b;
}

// A symbol's number and provenance; nullopt when unresolved.
struct Resolved {
  double number;
  Provenance provenance;
};

std::optional<Resolved> Resolve(std::string_view symbol,
                                const CommandSymbols& symbols) {
  bool qualified = IsQualified(symbol);
  const auto& table = qualified ? symbols.commands : symbols.globals;
  auto it = table.find(symbol);
  if (it == table.end()) {
    if (qualified) return std::nullopt;
    auto number = GlobalCommandNumber(symbol);
    if (!number) return std::nullopt;
    return Resolved{*number, Provenance::kTable};
  }
  auto p = symbols.provenance.find(symbol);
  // A number with no recorded provenance is not known to be stated.
  Provenance provenance =
      p != symbols.provenance.end() ? p->second : Provenance::kCounted;
  return Resolved{it->second, provenance};
}

// The number of value_down and its kin, as the simulator computes it:
// nullopt (written "nil") when the line has no such field or gives it nil;
// false when the expression cannot be evaluated, so that the line gives no
// key rather than a wrong one.
bool Value(std::string_view line, std::string_view field,
           std::optional<double>* out) {
  out->reset();
  auto expression = FindValueField(line, field);
  if (!expression || *expression == "nil") return true;
  *out = EvaluateLuaArithmetic(*expression);
  return out->has_value();
}

// The validated derivations say so only for a seat whose derived keys met
// no simulator-written key at all.
bool Vouched(const std::string& module_id, const std::string& seat_id,
             const DerivationCheck& seat_check) {
  if (seat_check.safe || seat_check.agreed != 0 || seat_check.disagreed != 0) {
    return false;
  }
  for (const auto& row : ValidatedDerivations()) {
    if (row.module_id == module_id && row.seat_id == seat_id &&
        row.disagreed == 0) {
      return true;
    }
  }
  return false;
}

// The keys of `derived` whose numbers are all stated.
DerivedKeys StatedPart(const DerivedKeys& derived) {
  DerivedKeys stated;
  for (const auto& [name, p] : derived.provenance) {
    if (p == Provenance::kCounted) continue;
    stated.provenance.emplace(name, p);
    if (auto it = derived.by_name.find(name); it != derived.by_name.end()) {
      stated.by_name.emplace(name, it->second);
    }
    if (auto it = derived.keys_under_axes.find(name);
        it != derived.keys_under_axes.end()) {
      stated.keys_under_axes.emplace(name, it->second);
    }
  }
  stated.all_stated = !stated.by_name.empty();
  return stated;
}

}  // namespace

const char kValidatedDerivationsNote[] =
    "Each row was validated by hand against profiles written by the simulator "
    "for a module that ships no stock profiles, and records its evidence.";

const std::vector<ValidatedDerivation>& ValidatedDerivations() {
  static const std::vector<ValidatedDerivation> rows = {
      {"F-4E", "F-4E-Pilot", 20, 0, "2026-08-10",
       "Derived keys compared with a joystick profile the simulator wrote for "
       "the pilot's seat: 20 commands overlapped and all 20 agreed."},
      {"F-4E", "F-4E-WSO", 5, 0, "2026-08-10",
       "Derived keys compared with a joystick profile the simulator wrote for "
       "the WSO's seat: 5 commands overlapped and all 5 agreed."},
  };
  return rows;
}

const std::string* DerivedKeys::Find(const std::string& name,
                                     bool is_axis) const {
  auto it = by_name.find(name);
  if (it == by_name.end() || it->second.empty()) return nullptr;
  if ((it->second[0] == 'a') == is_axis) return &it->second;
  if (is_axis) return nullptr;
  auto under = keys_under_axes.find(name);
  return under == keys_under_axes.end() ? nullptr : &under->second;
}

std::string_view VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::kProven:
      return "PROVEN";
    case Verdict::kTrusted:
      return "TRUSTED";
    case Verdict::kRejected:
      return "REJECTED";
    case Verdict::kUnverified:
      break;
  }
  return "UNVERIFIED";
}

Json DerivedKeys::ToJson() const {
  // The names are unique (map keys), so the objects are filled in place:
  // inserting by name would search the object each time.
  Json::object_t names;
  names.reserve(by_name.size());
  for (const auto& [name, key] : by_name) names.emplace_back(name, key);
  Json::object_t how;
  how.reserve(provenance.size());
  for (const auto& [name, p] : provenance) {
    how.emplace_back(name, ProvenanceName(p));
  }
  // Room reserved so that adding a field never copies the big maps (see
  // LoadedSeat::ToJson).
  Json::object_t object;
  object.reserve(3);
  object.emplace_back("byName", std::move(names));
  object.emplace_back("provenance", std::move(how));
  object.emplace_back("allStated", all_stated);
  return Json(std::move(object));
}

Json DerivationCheck::ToJson() const {
  Json json = Json::object();
  json["overlap"] = overlap;
  json["agreed"] = agreed;
  json["disagreed"] = disagreed;
  json["verdict"] = VerdictName(verdict);
  json["safe"] = safe;
  return json;
}

Json DerivationReport::ToJson() const {
  Json json = Json::object();
  if (state == State::kNoSymbols) {
    json["state"] = "no-symbols";
    return json;
  }
  Json::object_t object;
  object.reserve(3);
  object.emplace_back("state", "checked");
  object.emplace_back("check", check.ToJson());
  object.emplace_back("derived", derived.ToJson());
  return Json(std::move(object));
}

std::string AxisKey(double action, std::optional<double> device) {
  std::string key = "a";
  key.reserve(16);
  AppendPart(&key, action);
  key += "cd";
  AppendPart(&key, device);
  return key;
}

std::string KeyCommandKey(std::optional<double> down,
                          std::optional<double> pressed,
                          std::optional<double> up,
                          std::optional<double> device,
                          std::optional<double> value_down,
                          std::optional<double> value_pressed,
                          std::optional<double> value_up) {
  std::string key;
  key.reserve(48);
  const std::pair<const char*, std::optional<double>> parts[] = {
      {"d", down},     {"p", pressed},     {"u", up},
      {"cd", device},  {"vd", value_down}, {"vp", value_pressed},
      {"vu", value_up}};
  for (const auto& [label, number] : parts) {
    key += label;
    AppendPart(&key, number);
  }
  return key;
}

std::optional<LineKey> DeriveLineKey(std::string_view line,
                                     const CommandSymbols& symbols,
                                     const DeviceNumbers& devices) {
  std::optional<double> device;
  if (auto name = FindDeviceField(line)) {
    auto it = devices.find(*name);
    if (it == devices.end()) return std::nullopt;
    device = it->second;
  } else if (auto number = FindDeviceNumberField(line)) {
    // A device given by its number (cockpit_device_id = 23).
    device = JsNumber(*number);
  }
  if (auto action = FindSymbolField(line, "action")) {
    auto resolved = Resolve(*action, symbols);
    if (!resolved) return std::nullopt;
    return LineKey{AxisKey(resolved->number, device), resolved->provenance};
  }
  std::optional<double> numbers[3];
  constexpr std::string_view kFields[3] = {"down", "up", "pressed"};
  bool any = false;
  Provenance provenance = Provenance::kStated;
  for (int i = 0; i < 3; ++i) {
    auto symbol = FindSymbolField(line, kFields[i]);
    if (!symbol) continue;
    auto resolved = Resolve(*symbol, symbols);
    if (!resolved) return std::nullopt;
    any = true;
    numbers[i] = resolved->number;
    provenance = Worse(provenance, resolved->provenance);
  }
  if (!any) return std::nullopt;
  std::optional<double> values[3];
  constexpr std::string_view kValues[3] = {"value_down", "value_pressed",
                                           "value_up"};
  for (int i = 0; i < 3; ++i) {
    if (!Value(line, kValues[i], &values[i])) return std::nullopt;
  }
  std::string key = KeyCommandKey(numbers[0], numbers[2], numbers[1], device,
                                  values[0], values[1], values[2]);
  return LineKey{std::move(key), provenance};
}

DerivedKeys DeriveKeys(std::string_view text, const CommandSymbols& symbols,
                       const DeviceNumbers& devices) {
  DerivedKeys derived;
  for (std::string_view raw : SplitLines(text)) {
    std::string_view line = TrimJsSpace(raw);
    if (line.empty() || line.substr(0, 2) == "--") continue;
    auto name = FindNameField(line);
    if (!name) continue;
    auto key = DeriveLineKey(line, symbols, devices);
    if (!key) continue;
    std::string command = UnescapeSingleQuotes(*name);
    bool axis = key->key[0] == 'a';
    auto [it, added] = derived.by_name.try_emplace(command);
    if (added) {
      it->second = std::move(key->key);
    } else {
      // The first line of each kind wins; the axis key stays in by_name.
      bool axis_there = it->second[0] == 'a';
      if (axis == axis_there || derived.keys_under_axes.count(command)) {
        continue;
      }
      if (axis) std::swap(it->second, key->key);
      derived.keys_under_axes.emplace(command, std::move(key->key));
    }
    // A name's provenance is the worse of its two keys'.
    auto [p, first] = derived.provenance.emplace(command, key->provenance);
    if (!first) p->second = Worse(p->second, key->provenance);
  }
  derived.all_stated = !derived.by_name.empty();
  for (const auto& [name, provenance] : derived.provenance) {
    if (provenance == Provenance::kCounted) derived.all_stated = false;
  }
  return derived;
}

DerivationCheck Compare(const std::map<std::string, std::string>& written,
                        const DerivedKeys& derived, int threshold) {
  DerivationCheck check;
  for (const auto& [name, key] : written) {
    const std::string* mine = derived.Find(name, !key.empty() && key[0] == 'a');
    if (mine == nullptr) continue;
    ++check.overlap;
    if (*mine == key) ++check.agreed;
  }
  check.disagreed = check.overlap - check.agreed;
  if (check.disagreed > 0) {
    check.verdict = Verdict::kRejected;
  } else if (derived.all_stated) {
    check.verdict = Verdict::kProven;
  } else if (check.overlap >= threshold) {
    check.verdict = Verdict::kTrusted;
  } else {
    check.verdict = Verdict::kUnverified;
  }
  check.safe =
      check.verdict == Verdict::kProven || check.verdict == Verdict::kTrusted;
  return check;
}

std::optional<DerivationCheck> BestFile(
    const std::vector<std::map<std::string, std::string>>& files,
    const DerivedKeys& derived) {
  std::optional<DerivationCheck> best;
  for (const auto& file : files) {
    DerivationCheck check = Compare(file, derived);
    if (check.overlap == 0 || check.disagreed != 0 || check.overlap < 8) {
      continue;
    }
    if (!best || check.overlap > best->overlap) best = check;
  }
  if (best) {
    best->verdict = derived.all_stated ? Verdict::kProven : Verdict::kTrusted;
    best->safe = true;
  }
  return best;
}

std::vector<Command> ApplyDerivedKeys(std::vector<Command> commands,
                                      const DerivedKeys& derived) {
  for (Command& command : commands) {
    if (command.key) continue;
    const std::string* key = derived.Find(command.name, command.is_axis);
    if (key == nullptr) continue;
    command.key = *key;
    command.key_source = KeySource::kDerived;
  }
  return commands;
}

Result<SeatDerivation> ReadSeatDerivation(const ModuleEntry& module,
                                          const std::string& seat_id,
                                          std::string_view combined,
                                          const SharedCommandNumbers& shared) {
  CommandSymbols symbols;
  if (module.command_defs) {
    auto defs_text = module.command_defs->text();
    if (!defs_text) return Error(defs_text.error());
    symbols = ParseCommandDefs(*defs_text);
  }
  // A global symbol takes the module's own number first, then the
  // simulator's own (looked up when a line is resolved: it wins over a
  // number the other modules state, two versions of the engine's
  // enumeration against one hand-written copy), then the number the other
  // modules agree on.
  for (const auto& [symbol, number] : shared) {
    if (GlobalCommandNumber(symbol)) continue;
    if (symbols.globals.emplace(symbol, number).second) {
      symbols.provenance[symbol] = Provenance::kStated;
    }
  }
  DeviceNumbers devices;
  if (module.devices) {
    auto devices_text = module.devices->text();
    if (!devices_text) return Error(devices_text.error());
    devices = ParseDevices(*devices_text);
  }

  SeatDerivation out;
  out.derived = DeriveKeys(combined, symbols, devices);
  for (const auto& [other_id, other] : module.seats) {
    if (other_id == seat_id) continue;
    for (const SourceFile& profile : other.stock_profiles) {
      auto text = profile.text();
      if (!text) return Error(text.error());
      out.other_files.push_back(MergedKeys(BuildKeyIndex({*text})));
    }
  }
  return out;
}

CheckedCommands GradeSeatDerivation(
    const std::string& module_id, const std::string& seat_id,
    SeatDerivation derivation, const KeyIndex& seat_index,
    const std::vector<std::map<std::string, std::string>>& seat_files,
    std::vector<Command> commands) {
  DerivedKeys& derived = derivation.derived;
  DerivationCheck seat_check = Compare(MergedKeys(seat_index), derived, 10);

  std::vector<std::map<std::string, std::string>> files = seat_files;
  files.insert(files.end(), derivation.other_files.begin(),
               derivation.other_files.end());
  std::optional<DerivationCheck> best = BestFile(files, derived);
  bool vouched = Vouched(module_id, seat_id, seat_check);

  // When both a clean file and the validated list would allow the keys,
  // the report shows the file: it is evidence from this installation.
  CheckedCommands out;
  out.report.state = DerivationReport::State::kChecked;
  if (seat_check.safe) {
    out.report.check = seat_check;
  } else if (best) {
    out.report.check = *best;
  } else if (vouched) {
    out.report.check = seat_check;
    out.report.check.safe = true;
  } else {
    out.report.check = seat_check;
  }
  bool use = seat_check.safe || vouched || best.has_value();
  if (use) {
    out.commands = ApplyDerivedKeys(std::move(commands), derived);
  } else if (seat_check.disagreed == 0) {
    // Keys made only of stated numbers are exact whatever the counted ones
    // are worth, as they are in a module whose every number is stated.
    out.commands = ApplyDerivedKeys(std::move(commands), StatedPart(derived));
  } else {
    out.commands = std::move(commands);
  }
  out.report.derived = std::move(derived);
  return out;
}

Result<CheckedCommands> DeriveAndCheck(
    const ModuleEntry& module, const std::string& seat_id,
    std::string_view combined, const KeyIndex& seat_index,
    const std::vector<std::string>& seat_profiles,
    const SharedCommandNumbers& shared, std::vector<Command> commands) {
  auto derivation = ReadSeatDerivation(module, seat_id, combined, shared);
  if (!derivation) return Error(derivation.error());
  std::vector<std::map<std::string, std::string>> seat_files;
  for (const std::string& text : seat_profiles) {
    seat_files.push_back(MergedKeys(BuildKeyIndex({text})));
  }
  return GradeSeatDerivation(module.id, seat_id, std::move(*derivation),
                             seat_index, seat_files, std::move(commands));
}

StockChoice ChooseStockKeys(const std::vector<KeyIndex>& files,
                            const DerivedKeys* proven) {
  StockChoice choice;
  choice.stale.assign(files.size(), false);
  if (proven != nullptr) {
    for (size_t i = 0; i < files.size(); ++i) {
      choice.stale[i] = Compare(MergedKeys(files[i]), *proven).disagreed > 0;
    }
  }
  // Per kind and name, the keys the files give, in file order, with how
  // many files give each.
  using Votes = std::vector<std::pair<std::string, int>>;
  auto vote = [](Votes& votes, const std::string& key) {
    for (auto& [k, n] : votes) {
      if (k == key) {
        ++n;
        return;
      }
    }
    votes.emplace_back(key, 1);
  };
  // Where the proven derivation has a key, every profile of the group
  // already agrees with it; elsewhere the most profiles win, the first
  // profile's key on a tie.
  auto decide = [](const Votes& votes) {
    const auto* best = &votes.front();
    for (const auto& v : votes) {
      if (v.second > best->second) best = &v;
    }
    return best->first;
  };
  for (bool stale : {false, true}) {
    std::map<std::string, Votes> keys, axes;
    for (size_t i = 0; i < files.size(); ++i) {
      if (choice.stale[i] != stale) continue;
      for (const auto& [name, key] : files[i].keys) vote(keys[name], key);
      for (const auto& [name, key] : files[i].axes) vote(axes[name], key);
    }
    KeyIndex& index = stale ? choice.stale_keys : choice.fresh;
    for (const auto& [name, votes] : keys) {
      if (stale && choice.fresh.keys.count(name)) continue;
      index.keys.emplace(name, decide(votes));
    }
    for (const auto& [name, votes] : axes) {
      if (stale && choice.fresh.axes.count(name)) continue;
      index.axes.emplace(name, decide(votes));
    }
  }
  return choice;
}

std::vector<Command> ApplyStaleKeys(std::vector<Command> commands,
                                    const KeyIndex& stale) {
  std::set<std::string> held;
  for (const Command& command : commands) {
    if (command.key) held.insert(*command.key);
  }
  for (Command& command : commands) {
    if (command.key) continue;
    const auto& map = command.is_axis ? stale.axes : stale.keys;
    auto it = map.find(command.name);
    if (it == map.end() || held.count(it->second)) continue;
    command.key = it->second;
    command.key_source = KeySource::kStock;
    held.insert(it->second);
  }
  return commands;
}

Result<SharedCommandNumbers> CollectSharedCommandNumbers(
    const std::vector<ModuleEntry>& modules) {
  // Each symbol's number, or nullopt once two modules disagree on it.
  SymbolMap<std::optional<double>> seen;
  for (const ModuleEntry& module : modules) {
    if (!module.command_defs) continue;
    auto text = module.command_defs->text();
    if (!text) return Error(text.error());
    for (const auto& [symbol, number] : ParseCommandGlobals(*text)) {
      auto [it, first] = seen.try_emplace(symbol, number);
      if (!first && it->second && *it->second != number) it->second.reset();
    }
  }
  SharedCommandNumbers shared;
  for (const auto& [symbol, number] : seen) {
    if (number) shared.emplace_hint(shared.end(), symbol, *number);
  }
  return shared;
}

}  // namespace stickwise
