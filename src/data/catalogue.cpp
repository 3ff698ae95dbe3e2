/*
 * Sorts the files of an installation or folder into modules and their seats by path, then derives
 * names, seat labels, a default seat and an aircraft type from the result. The scan functions keep
 * the paths that IsInputPath accepts and wrap each in a SourceFile with a deferred read.
 * BuildCatalogue matches those paths again with the same patterns to decide where each file
 * belongs, and the listing functions work on the catalogue it returns. File text is asked for when
 * aircraft types are worked out, so that step can cost far more than the others.
 */
#include "data/catalogue.h"

#include <re2/re2.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

#include "base/install_files.h"
#include "base/text_format.h"
#include "data/locale_order.h"

namespace stickwise {
namespace {

// The patterns here keep the meaning they have in JavaScript, the dialect
// they were first written in. Latin-1 mode makes RE2 match byte by byte with
// ASCII-only case folding, which is how a JavaScript pattern without the
// unicode flag treats these ASCII literals (no Kelvin sign for "k", no long
// s for "s"); it also keeps malformed UTF-8 in a file name from defeating a
// match.
RE2::Options CaseInsensitive() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_case_sensitive(false);
  options.set_log_errors(false);
  return options;
}

// Captures the module folder, the optional seat folder and the file name:
// "F14/Input/F-14B-Pilot/joystick/default.lua" gives F14, F-14B-Pilot and default.lua. At most one
// folder may stand between Input and joystick, and separators must be forward slashes.
const RE2& JoystickPattern() {
  static const RE2 re(
      "(?:^|/)([^/]+)/Input/(?:([^/]+)/)?joystick/([^/]+\\.lua)$",
      CaseInsensitive());
  return re;
}
// Has the same three groups as the joystick pattern, so both can be read into the same variables,
// but accepts default.lua alone.
const RE2& KeyboardPattern() {
  static const RE2 re(
      "(?:^|/)([^/]+)/Input/(?:([^/]+)/)?keyboard/(default\\.lua)$",
      CaseInsensitive());
  return re;
}
// The file must lie directly in Aircrafts; the name group cannot span a subfolder.
const RE2& SharedPattern() {
  static const RE2 re("(?:^|/)Config/Input/Aircrafts/([^/]+\\.lua)$",
                      CaseInsensitive());
  return re;
}
const RE2& BindCategoriesPattern() {
  static const RE2 re("(?:^|/)([^/]+)/Input/bind_categories\\.lua$",
                      CaseInsensitive());
  return re;
}
const RE2& CockpitPattern() {
  static const RE2 re(
      "(?:^|/)([^/]+)/Cockpit/(?:Scripts/)?(command_defs|devices)\\.lua$",
      CaseInsensitive());
  return re;
}
// Has no end anchor, so it matches everything below Config/Input, whether or not the file is of
// use.
const RE2& ConfigInputPattern() {
  static const RE2 re("(?:^|/)Config/Input/", CaseInsensitive());
  return re;
}

// Collects modules in order of first appearance while files are classified.
class Builder {
 public:
  // Returns the entry for `id`, adding it on first sight. The reference points into a vector, so a
  // later call that adds another module can invalidate it; use it before calling Module or Seat
  // again.
  ModuleEntry& Module(const std::string& id) {
    auto [it, inserted] = index_.try_emplace(id, modules_.size());
    if (inserted) {
      modules_.push_back(ModuleEntry{});
      modules_.back().id = id;
    }
    return modules_[it->second];
  }

  SeatEntry& Seat(const std::string& module_id, const std::string& seat_id) {
    ModuleEntry& module = Module(module_id);
    auto [it, inserted] = module.seats.try_emplace(seat_id);
    if (inserted) it->second.seat = seat_id;
    return it->second;
  }

  // Drops seats without a default.lua, then modules left with no seats. A module known only from
  // its cockpit files or a keyboard file therefore vanishes. The entries are moved out, so this is
  // the builder's last call.
  std::vector<ModuleEntry> TakePruned() {
    std::vector<ModuleEntry> kept;
    for (ModuleEntry& module : modules_) {
      std::erase_if(module.seats,
                    [](const auto& seat) { return !seat.second.default_lua; });
      if (!module.seats.empty()) kept.push_back(std::move(module));
    }
    return kept;
  }

 private:
  std::vector<ModuleEntry> modules_;
  std::unordered_map<std::string, size_t> index_;
};

struct DisplayNameRow {
  const char* id;
  const char* name;
};
// Ids are compared exactly, including case, and one that is not listed is shown as it stands.
constexpr DisplayNameRow kDisplayNames[] = {
    {"F14", "F-14 Tomcat"},
    {"F-16C", "F-16C Viper"},
    {"FA-18C", "F/A-18C Hornet"},
    {"A-10C_2", "A-10C II Warthog"},
    {"A-10C", "A-10C Warthog"},
    {"A-10A", "A-10A"},
    {"AH-64D", "AH-64D Apache"},
    {"SA342", "SA342 Gazelle"},
    {"F-4E", "F-4E Phantom II"},
    {"F-15C", "F-15C Eagle"},
    {"SpitfireLFMkIX", "Spitfire LF Mk.IX"},
    {"TF-51D", "TF-51D Mustang"},
    {"Su-25A", "Su-25A Frogfoot"},
    {"Su-25T", "Su-25T Frogfoot"},
    {"Su-27", "Su-27 Flanker"},
    {"Su-33", "Su-33 Flanker-D"},
    {"MiG-29", "MiG-29 Fulcrum"},
};

// Lower-cases with Unicode rules (as the page's toLowerCase did) and keeps
// only a-z and 0-9.
std::string NormaliseForLabel(std::string_view s) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  // The root locale keeps the result independent of the user's language; Turkish rules, for one,
  // would turn "I" into a letter that the filter below drops. Lowering must come first, because
  // the filter also drops capitals. "F-14B" becomes "f14b".
  text.toLower(icu::Locale::getRoot());
  std::string lowered;
  text.toUTF8String(lowered);
  std::string out;
  for (char c : lowered) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out.push_back(c);
  }
  return out;
}

// White space as \s sees it in JavaScript.
bool IsJsSpace(UChar32 c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// True when nothing but '_', '-' and white space is left in `s`.
bool IsBlankSeatId(std::string_view s) {
  int32_t i = 0;
  const int32_t length = static_cast<int32_t>(s.size());
  while (i < length) {
    UChar32 c;
    // Advances `i` past one character. Malformed UTF-8 yields a negative value, which is no
    // separator, so such an id does not count as blank. An empty id does.
    U8_NEXT(s.data(), i, length, c);
    if (c != '_' && c != '-' && !IsJsSpace(c)) return false;
  }
  return true;
}

}  // namespace

// Uses the patterns BuildCatalogue sorts by, so a new kind of file has to be added in both places.
// Passing here does not ensure a place in the catalogue: a joystick file called "other.lua" is
// accepted, then skipped there.
bool IsInputPath(std::string_view path) {
  const re2::StringPiece p(path.data(), path.size());
  return RE2::PartialMatch(p, JoystickPattern()) ||
         RE2::PartialMatch(p, KeyboardPattern()) ||
         RE2::PartialMatch(p, SharedPattern()) ||
         RE2::PartialMatch(p, BindCategoriesPattern()) ||
         RE2::PartialMatch(p, CockpitPattern());
}

std::vector<SourceFile> InputFilesOfScan(
    const std::vector<ScanEntry>& entries) {
  std::vector<SourceFile> files;
  for (const ScanEntry& entry : entries) {
    if (!IsInputPath(entry.path)) continue;
    // Matching uses the entry's `path`, reading its `full` path. The loader holds its own copy of
    // the latter, since the entries may be gone when the text is asked for.
    files.emplace_back(entry.path,
                       [full = entry.full] { return ReadText(full); });
  }
  return files;
}

Result<std::vector<SourceFile>> ScanInstallation(
    const std::string& root,
    const std::function<void(const WalkProgress&)>& progress) {
  Result<std::vector<ScanEntry>> entries = ScanInstall(root);
  if (!entries.ok()) return Error(entries.error());
  std::vector<SourceFile> files = InputFilesOfScan(*entries);
  // Reported once, after the scan, with the number of entries found and of files kept. A failed
  // scan returns before this and reports nothing.
  if (progress) {
    progress(WalkProgress{static_cast<int64_t>(entries->size()),
                          static_cast<int64_t>(files.size()), root});
  }
  return files;
}

Result<WalkedFolder> WalkInputFolder(
    const std::string& root,
    const std::function<void(const WalkProgress&)>& progress) {
  // Here the progress callback goes to the walk itself, along with the path test.
  Result<std::vector<ScanEntry>> entries = WalkFolder(
      root, [](std::string_view path) { return IsInputPath(path); }, progress);
  if (!entries.ok()) return Error(entries.error());
  WalkedFolder folder;
  folder.name = RootName(root);
  folder.files = InputFilesOfScan(*entries);
  return folder;
}

// Each file goes to the first kind that matches. Where two files claim the same single place, such
// as a seat's default.lua, the later one replaces the earlier and both count as matched; stock
// profiles accumulate instead. The matched count also includes files of seats that are pruned at
// the end.
Catalogue BuildCatalogue(const std::vector<SourceFile>& files) {
  Catalogue catalogue;
  catalogue.scanned = static_cast<int64_t>(files.size());
  Builder builder;
  std::string module_id, seat_id, file_name;
  // A seat folder that is absent captures as empty text (it cannot be empty
  // when present); the seat then takes the module's id.
  auto seat_or_module = [&]() -> const std::string& {
    return seat_id.empty() ? module_id : seat_id;
  };
  for (const SourceFile& file : files) {
    const re2::StringPiece path(file.path());
    // Tested first, and left by `continue` even when nothing is stored:
    // "Config/Input/Aircrafts/joystick/default.lua" would otherwise fit the joystick pattern and
    // create a module called Config.
    if (RE2::PartialMatch(path, ConfigInputPattern())) {
      if (RE2::PartialMatch(path, SharedPattern(), &file_name)) {
        // The key is lower-cased, so names that differ only in ASCII case share one entry.
        catalogue.shared.insert_or_assign(AsciiLowered(file_name), file);
        ++catalogue.matched;
      }
      continue;
    }
    if (RE2::PartialMatch(path, JoystickPattern(), &module_id, &seat_id,
                          &file_name)) {
      // The seat is created before the file name is looked at. A file that fits neither test below
      // can leave an empty seat behind, which the pruning removes.
      SeatEntry& seat = builder.Seat(module_id, seat_or_module());
      if (AsciiLowered(file_name) == "default.lua") {
        seat.default_lua = file;
        ++catalogue.matched;
      } else if (EndsWithIgnoringAsciiCase(file_name, ".diff.lua")) {
        seat.stock_profiles.push_back(file);
        ++catalogue.matched;
      }
      continue;
    }
    if (RE2::PartialMatch(path, KeyboardPattern(), &module_id, &seat_id,
                          &file_name)) {
      builder.Seat(module_id, seat_or_module()).keyboard_lua = file;
      ++catalogue.matched;
      continue;
    }
    if (RE2::PartialMatch(path, BindCategoriesPattern(), &module_id)) {
      builder.Module(module_id).bind_categories = file;
      ++catalogue.matched;
      continue;
    }
    std::string which;
    if (RE2::PartialMatch(path, CockpitPattern(), &module_id, &which)) {
      ModuleEntry& module = builder.Module(module_id);
      if (AsciiLowered(which) == "command_defs") {
        module.command_defs = file;
      } else {
        module.devices = file;
      }
      ++catalogue.matched;
    }
  }
  // Pruning waits until all files are seen, because a seat's default.lua may come after its other
  // files.
  catalogue.modules = builder.TakePruned();
  return catalogue;
}

// Rebuilds the catalogue from both lists instead of merging two catalogues, so an added file can
// complete a seat begun earlier. Added files come last and so win a shared place. The result is
// empty only when the combined files give no module, not when the added ones alone give none.
std::optional<AddedFolder> AddFolder(const std::vector<SourceFile>& earlier,
                                     const std::vector<SourceFile>& added) {
  AddedFolder result;
  result.files.reserve(earlier.size() + added.size());
  result.files.insert(result.files.end(), earlier.begin(), earlier.end());
  result.files.insert(result.files.end(), added.begin(), added.end());
  result.catalogue = BuildCatalogue(result.files);
  if (result.catalogue.modules.empty()) return std::nullopt;
  return result;
}

std::string DisplayName(const std::string& module_id) {
  for (const DisplayNameRow& row : kDisplayNames) {
    if (module_id == row.id) return row.name;
  }
  return module_id;
}

AircraftSummary SummariseModule(const ModuleEntry& module) {
  AircraftSummary summary;
  summary.id = module.id;
  summary.display_name = DisplayName(module.id);
  for (const auto& [seat_id, seat] : module.seats) {
    summary.seats.push_back(SeatOption{seat_id, SeatLabel(seat_id, module.id)});
  }
  return summary;
}

std::vector<AircraftSummary> ListAircraft(const Catalogue& catalogue) {
  std::vector<AircraftSummary> list;
  list.reserve(catalogue.modules.size());
  for (const ModuleEntry& module : catalogue.modules) {
    list.push_back(SummariseModule(module));
  }
  // Sorts by the name shown, not the id; modules with equal names keep their catalogue order.
  std::stable_sort(list.begin(), list.end(),
                   [](const AircraftSummary& a, const AircraftSummary& b) {
                     return LocaleLess(a.display_name, b.display_name);
                   });
  return list;
}

// Splits a role suffix off the seat id and keeps the stem only if it says more than the module id.
// For module "F14", "F-14B-Pilot" gives "F-14B Pilot", since "f14b" differs from "f14"; for module
// "Mi-8MTV2", "Mi-8MTV2_COPILOT" gives just "Copilot". An id without a known suffix is returned
// unchanged.
std::string SeatLabel(std::string_view seat_id, std::string_view module_id) {
  struct Rule {
    const char* pattern;
    const char* role;
  };
  static const Rule kRules[] = {
      {"(?:_PLT|-Pilot|_PILOT)$", "Pilot"},
      {"_CPG$", "CPG"},
      {"-RIO$", "RIO"},
      {"(?:-WSO|_WSO)$", "WSO"},
      {"_GUNNER$", "Gunner"},
      {"_COPILOT$", "Copilot"},
      {"_CORE$", "Core"},
  };
  static const std::vector<std::unique_ptr<RE2>>* const kPatterns = [] {
    auto* patterns = new std::vector<std::unique_ptr<RE2>>();
    for (const Rule& rule : kRules) {
      // The added outer group captures the whole suffix, whose length tells how much to cut from
      // the id. Each rule must stay anchored at the end for that cut to be right.
      patterns->push_back(std::make_unique<RE2>(
          std::string("(") + rule.pattern + ")", CaseInsensitive()));
    }
    return patterns;
  }();
  for (size_t i = 0; i < std::size(kRules); ++i) {
    re2::StringPiece suffix;
    if (!RE2::PartialMatch(re2::StringPiece(seat_id.data(), seat_id.size()),
                           *(*kPatterns)[i], &suffix)) {
      continue;
    }
    std::string_view stem = seat_id.substr(0, seat_id.size() - suffix.size());
    while (!stem.empty() &&
           (stem.back() == '-' || stem.back() == '_' || stem.back() == ' ')) {
      stem.remove_suffix(1);
    }
    const std::string role = kRules[i].role;
    if (stem.empty() ||
        NormaliseForLabel(stem) == NormaliseForLabel(module_id)) {
      return role;
    }
    return std::string(stem) + " " + role;
  }
  return std::string(seat_id);
}

// Tries ever looser choices in turn and takes the first seat that fits. Sorting a copy first makes
// the answer independent of the order given.
std::optional<std::string> DefaultSeat(const std::vector<std::string>& seat_ids,
                                       std::string_view module_id) {
  if (seat_ids.empty()) return std::nullopt;
  std::vector<std::string> sorted = seat_ids;
  std::sort(sorted.begin(), sorted.end());
  // The module's own seat: a module whose seats are variants of it (the
  // Su-27's "su-27" and "j-11a") or other crew positions (the Mi-8's
  // "Mi-8MTV2" and "Mi-8MTV2_COPILOT") opens on it.
  std::string module_lower = LowerCase(module_id);
  for (const std::string& id : sorted) {
    if (LowerCase(id) == module_lower) return id;
  }
  // The separator or start required before the word keeps "X_COPILOT" from passing as a pilot seat
  // here.
  static const RE2 pilot_suffix("(^|[_\\- ])(pilot|plt)$", CaseInsensitive());
  // This looser pattern does accept "X_COPILOT", so it is tried only after the stricter one has
  // failed for all seats.
  static const RE2 pilot_anywhere("pilot|plt", CaseInsensitive());
  static const RE2 ai_menu("ai[_-]?menu", CaseInsensitive());
  for (const std::string& id : sorted) {
    if (RE2::PartialMatch(id, pilot_suffix)) return id;
  }
  for (const std::string& id : sorted) {
    if (RE2::PartialMatch(id, pilot_anywhere)) return id;
  }
  for (const std::string& id : sorted) {
    if (!RE2::PartialMatch(id, ai_menu) && !IsBlankSeatId(id)) return id;
  }
  // Even a list of nothing but menu or blank ids yields a seat.
  return sorted.front();
}

// Helicopter terms are tested first, so a text with both "collective" and "mixture" counts as a
// helicopter. Text with no telling term, including empty text, counts as a jet.
AircraftType AircraftTypeOfText(std::string_view text) {
  static const RE2 helicopter(
      "\\bcollective\\b|\\bcyclic\\b|rotor brake|autorotat|tail rotor",
      CaseInsensitive());
  // A missing closing \b lets longer forms match, such as "magnetos"; "carburett?or" takes both
  // spellings.
  static const RE2 prop(
      "\\bmixture\\b|\\bmagneto|propeller (?:pitch|rpm|lever)|supercharger|"
      "\\bprimer\\b|carburett?or|\\bboost cut-?out",
      CaseInsensitive());
  const re2::StringPiece t(text.data(), text.size());
  if (RE2::PartialMatch(t, helicopter)) return AircraftType::kHelicopter;
  if (RE2::PartialMatch(t, prop)) return AircraftType::kProp;
  return AircraftType::kJet;
}

AircraftType AircraftTypeOfModule(const ModuleEntry& module) {
  bool any_prop = false;
  for (const auto& [seat_id, seat] : module.seats) {
    if (!seat.default_lua) continue;
    Result<std::string> text = seat.default_lua->text();
    if (!text.ok()) continue;  // an unreadable file counts as empty text
    switch (AircraftTypeOfText(*text)) {
      case AircraftType::kHelicopter:
        return AircraftType::kHelicopter;
      case AircraftType::kProp:
        // Only remembered, because a later seat may still turn out to be a helicopter, which
        // overrides it.
        any_prop = true;
        break;
      case AircraftType::kJet:
        break;
    }
  }
  return any_prop ? AircraftType::kProp : AircraftType::kJet;
}

std::map<std::string, AircraftType> ClassifyAircraftTypes(
    const std::vector<ModuleEntry>& modules) {
  std::map<std::string, AircraftType> types;
  for (const ModuleEntry& module : modules) {
    types[module.id] = AircraftTypeOfModule(module);
  }
  return types;
}

std::string_view AircraftTypeName(AircraftType type) {
  switch (type) {
    case AircraftType::kJet:
      return "jet";
    case AircraftType::kProp:
      return "prop";
    case AircraftType::kHelicopter:
      return "helicopter";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "jet";
}

std::string_view AircraftTypeLabel(AircraftType type) {
  switch (type) {
    case AircraftType::kJet:
      return "Jets";
    case AircraftType::kProp:
      return "Propeller";
    case AircraftType::kHelicopter:
      return "Helicopters";
  }
  return "Jets";
}

Json JsonOf(const SeatOption& seat) { return ToJson(seat); }

Json JsonOf(const AircraftSummary& aircraft) {
  // Starts as an array, so an aircraft without seats gives [] and not null.
  Json seats = Json::array();
  for (const SeatOption& seat : aircraft.seats) seats.push_back(JsonOf(seat));
  Json j = Json::object();
  j["id"] = aircraft.id;
  j["displayName"] = aircraft.display_name;
  j["seats"] = std::move(seats);
  return j;
}

}  // namespace stickwise
