#include "data/command_loader.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>

#include "base/install_files.h"
#include "base/platform.h"
#include "base/text_format.h"
#include "data/js_text.h"
#include "data/line_fields.h"
#include "data/locale_order.h"
#include "data/lua_text.h"
#include "data/templates.h"

namespace stickwise {
namespace {

const JsRegex& ExternalProfileRe() {
  static const JsRegex re(R"js(external_profile\s*\([^)]*?"([^"]+)")js",
                          "external_profile");
  return re;
}

constexpr char kUncategorised[] = "Uncategorised";

std::string_view LastSegment(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// ---- Included files ----------------------------------------------------
//
// A seat's default.lua pulls in other files with external_profile(...). The
// argument is a path: a literal relative to the installation
// ("Config/Input/Aircrafts/common_joystick_binding.lua"), or one built from
// `folder`, which the simulator sets to the seat's joystick folder in every
// file it reads for the seat (included files too), often through a local:
//   local f14input = folder.."../../../Input/"
//   external_profile(f14input.."F-14B/joystick/default.lua")

constexpr int kMaxIncludeDepth = 8;

// A path expression's value: text, and whether it begins at `folder`.
struct PathValue {
  bool from_folder = false;
  std::string text;
};

// The terms of `expr` split at ".." outside quoted strings, trimmed.
std::vector<std::string_view> ConcatTerms(std::string_view expr) {
  std::vector<std::string_view> terms;
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i < expr.size(); ++i) {
    char c = expr[i];
    if (quote != 0) {
      if (c == '\\') {
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '.' && i + 1 < expr.size() && expr[i + 1] == '.') {
      terms.push_back(TrimJsSpace(expr.substr(start, i - start)));
      start = i + 2;
      ++i;
    }
  }
  terms.push_back(TrimJsSpace(expr.substr(start)));
  return terms;
}

bool IsIdentifier(std::string_view text) {
  LineScan s(text);
  std::string_view ident;
  return s.Ident(&ident) && s.AtEnd();
}

// Evaluates a concatenation of string literals, `folder` and string locals
// already evaluated. `folder` (or a local built from it) may only come
// first. Nullopt for anything else (a call, a number, an unknown name).
std::optional<PathValue> EvaluatePath(
    std::string_view expr, const std::map<std::string, PathValue>& locals) {
  PathValue value;
  bool first = true;
  for (std::string_view term : ConcatTerms(expr)) {
    if (term.size() >= 2 && (term[0] == '"' || term[0] == '\'') &&
        term.back() == term[0]) {
      std::string_view body = term.substr(1, term.size() - 2);
      if (body.find(term[0]) != std::string_view::npos ||
          body.find('\\') != std::string_view::npos) {
        return std::nullopt;  // escapes: not a plain path
      }
      value.text += body;
    } else if (term == "folder" && first) {
      value.from_folder = true;
    } else if (IsIdentifier(term)) {
      auto it = locals.find(std::string(term));
      if (it == locals.end() || (it->second.from_folder && !first)) {
        return std::nullopt;
      }
      if (first) value.from_folder = it->second.from_folder;
      value.text += it->second.text;
    } else {
      return std::nullopt;
    }
    first = false;
  }
  return value;
}

const JsRegex& LocalStringRe() {
  static const JsRegex re(
      R"js((?:^|\n)[ \t]*local\s+([A-Za-z_][A-Za-z0-9_]*)\s*=[ \t]*([^\r\n;]*))js",
      "local");
  return re;
}

const JsRegex& ExternalProfileCallRe() {
  static const JsRegex re(R"js(\bexternal_profile\s*\(([^)]*)\))js",
                          "external_profile");
  return re;
}

// The string locals of a file that evaluate as paths, in text order (a
// later local may use an earlier one).
std::map<std::string, PathValue> PathLocals(std::string_view text) {
  std::map<std::string, PathValue> locals;
  for (const auto& m : LocalStringRe().FindAll(text)) {
    std::string_view rhs = m[2];
    size_t comment = rhs.find("--");
    if (comment != std::string_view::npos) rhs = rhs.substr(0, comment);
    if (auto value = EvaluatePath(TrimJsSpace(rhs), locals)) {
      locals[std::string(m[1])] = std::move(*value);
    } else {
      locals.erase(std::string(m[1]));
    }
  }
  return locals;
}

// `path` with "." and ".." segments resolved; nullopt when ".." climbs
// above its start.
std::optional<std::string> NormalisePath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(start, slash - start);
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out;
}

// The folder of the module a seat's default.lua belongs to: its path up to
// the folder that holds Input (any case).
std::string ModuleFolder(std::string_view default_path) {
  std::string lower = LowerCase(default_path);
  size_t at = lower.rfind("/input/");
  return std::string(default_path.substr(0, at == std::string::npos ? 0 : at));
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && LowerCase(a) == LowerCase(b);
}

// One file of a seat's command files: default.lua or a file it includes.
struct SeatFile {
  std::string path;  // as SourceFile::path gives it
  std::string text;
  // Where the user finds the file: its path below the module's folder, or
  // below the installation's for a file outside the module.
  std::string shown;
  // Files it includes that are not there, as shown to the user.
  std::vector<std::string> missing;
  // Some include of it led to a file, or to one reported missing.
  bool includes_found = false;
};

// Gathers the files a seat's default.lua includes, depth first in
// reference order (each included file followed by the files it includes
// itself), each file once.
class IncludeWalk {
 public:
  IncludeWalk(const ModuleEntry& module, const SeatEntry& seat,
              const std::map<std::string, SourceFile>& shared,
              const FileReader* reader)
      : module_(module), seat_(seat), shared_(shared), reader_(reader) {
    std::string_view path = seat.default_lua->path();
    size_t slash = path.rfind('/');
    joystick_folder_ = std::string(
        path.substr(0, slash == std::string_view::npos ? 0 : slash + 1));
    module_folder_ = ModuleFolder(path);
  }

  // `files` holds default.lua; appends every file it includes. Failure: a
  // catalogued file that cannot be read.
  Status Walk(std::vector<SeatFile>* files) {
    SeatFile& root = files->front();
    visited_.insert(LowerCase(root.path));
    root.shown = Shown(root.path);
    return WalkFrom(0, 0, files);
  }

 private:
  // What one reference leads to.
  struct Reference {
    enum class Kind { kRead, kMissing, kSeen, kUnknown } kind;
    std::string path;  // kRead: the file's path; kMissing: as shown
    std::string text;  // kRead
  };

  Status WalkFrom(size_t index, int depth, std::vector<SeatFile>* files) {
    if (depth >= kMaxIncludeDepth) return Ok();
    // Copied: the vector grows below.
    std::string text = (*files)[index].text;
    auto calls = ExternalProfileCallRe().FindAll(text);
    if (calls.empty()) return Ok();
    std::map<std::string, PathValue> locals = PathLocals(text);
    for (const auto& m : calls) {
      auto reference = Follow(m[1], locals);
      if (!reference) return Error(reference.error());
      SeatFile& file = (*files)[index];
      switch (reference->kind) {
        case Reference::Kind::kUnknown:
          continue;
        case Reference::Kind::kSeen:
          file.includes_found = true;
          continue;
        case Reference::Kind::kMissing:
          file.includes_found = true;
          if (reported_.insert(reference->path).second) {
            file.missing.push_back(std::move(reference->path));
          }
          continue;
        case Reference::Kind::kRead:
          break;
      }
      file.includes_found = true;
      SeatFile included;
      included.shown = Shown(reference->path);
      included.path = std::move(reference->path);
      included.text = std::move(reference->text);
      files->push_back(std::move(included));
      Status nested = WalkFrom(files->size() - 1, depth + 1, files);
      if (!nested.ok()) return nested;
    }
    return Ok();
  }

  // Where one reference leads. Failure: a catalogued file that cannot be
  // read.
  Result<Reference> Follow(std::string_view argument,
                           const std::map<std::string, PathValue>& locals) {
    std::optional<PathValue> value = EvaluatePath(argument, locals);
    if (value && value->from_folder) {
      auto path = NormalisePath(joystick_folder_ + value->text);
      // Followed only inside the module's own folder.
      if (path && InModule(*path)) {
        if (!visited_.insert(LowerCase(*path)).second) {
          return Reference{Reference::Kind::kSeen, {}, {}};
        }
        if (const SourceFile* file = Catalogued(*path)) return ReadFile(*file);
        if (reader_ != nullptr && *reader_) {
          // A file the catalogue did not keep: read it when it is there.
          auto text = (*reader_)(*path);
          if (text) {
            return Reference{Reference::Kind::kRead, *path, std::move(*text)};
          }
        }
        return Reference{Reference::Kind::kMissing, Shown(*path), {}};
      }
    }
    // The seat's keyboard file, or a shared command file found by its file
    // name.
    std::string reference;
    if (value) {
      reference = value->text;
    } else {
      auto m = ExternalProfileRe().Find("external_profile(" +
                                        std::string(argument) + ")");
      if (!m) return Reference{Reference::Kind::kUnknown, {}, {}};
      reference = std::string((*m)[1]);
    }
    std::replace(reference.begin(), reference.end(), '\\', '/');
    // A path below the installation, as written.
    std::optional<std::string> missing;
    if (!(value && value->from_folder)) missing = reference;
    reference = LowerCase(reference);
    const SourceFile* file = nullptr;
    if (reference.ends_with("keyboard/default.lua") && seat_.keyboard_lua) {
      file = &*seat_.keyboard_lua;
    } else {
      auto it = shared_.find(std::string(LastSegment(reference)));
      if (it != shared_.end()) file = &it->second;
    }
    if (file == nullptr) {
      if (missing) return Reference{Reference::Kind::kMissing, *missing, {}};
      return Reference{Reference::Kind::kUnknown, {}, {}};
    }
    if (!visited_.insert(LowerCase(file->path())).second) {
      return Reference{Reference::Kind::kSeen, {}, {}};
    }
    return ReadFile(*file);
  }

  static Result<Reference> ReadFile(const SourceFile& file) {
    auto text = file.text();
    if (!text) return Error(text.error());
    return Reference{Reference::Kind::kRead, file.path(), std::move(*text)};
  }

  bool InModule(std::string_view path) const {
    return !module_folder_.empty() && path.size() > module_folder_.size() &&
           path[module_folder_.size()] == '/' &&
           EqualsIgnoringAsciiCase(path.substr(0, module_folder_.size()),
                                   module_folder_);
  }

  // `path` below the module's folder, or below the installation's (the
  // listed folder's name dropped) for a file outside the module.
  std::string Shown(std::string_view path) const {
    if (InModule(path))
      return std::string(path.substr(module_folder_.size() + 1));
    size_t slash = path.find('/');
    return std::string(
        slash == std::string_view::npos ? path : path.substr(slash + 1));
  }

  // A file of the module's seats with this path (any case), or nullptr.
  const SourceFile* Catalogued(const std::string& path) const {
    for (const auto& [id, seat] : module_.seats) {
      for (const auto* file : {&seat.default_lua, &seat.keyboard_lua}) {
        if (*file && EqualsIgnoringAsciiCase((*file)->path(), path)) {
          return &**file;
        }
      }
    }
    return nullptr;
  }

  const ModuleEntry& module_;
  const SeatEntry& seat_;
  const std::map<std::string, SourceFile>& shared_;
  const FileReader* reader_;
  std::string joystick_folder_;  // ends with "/"
  std::string module_folder_;
  std::set<std::string> visited_;   // lower-cased paths already included
  std::set<std::string> reported_;  // missing files already reported
};

// Reads command lines text after text into one list: the first command of
// each kind and name wins across all the texts.
class CommandLineReader {
 public:
  struct Counts {
    int read = 0;        // lines with a readable name (kept or not)
    int unreadable = 0;  // command lines whose name could not be read
  };

  Counts Read(std::string_view text);
  std::vector<Command> Take() { return std::move(commands_); }

 private:
  std::vector<Command> commands_;
  // The names already taken, for key commands and for axes.
  std::unordered_set<std::string> taken_[2];
};

CommandLineReader::Counts CommandLineReader::Read(std::string_view text) {
  Counts counts;
  std::vector<std::string_view> lines = SplitLines(text);
  commands_.reserve(commands_.size() + lines.size());  // one a line at most
  for (std::string_view raw : lines) {
    std::string_view line = TrimJsSpace(raw);
    if (line.empty() || line.substr(0, 2) == "--") continue;
    auto name = FindNameField(line);
    if (!name) {
      // A command line with a name the reader does not take (double quotes,
      // no translation call): the simulator has a command here that the
      // list will lack.
      if (HasAssignment(line, "name") &&
          (HasAssignment(line, "down") || HasAssignment(line, "up") ||
           HasAssignment(line, "pressed") || HasAssignment(line, "action"))) {
        ++counts.unreadable;
      }
      continue;
    }
    ++counts.read;
    Command command;
    command.name = UnescapeSingleQuotes(*name);
    // A line with only `up =` (a "(Hold)" position of an element call) is a
    // key command too: it sends its command when the button is released.
    command.is_axis =
        HasAssignment(line, "action") ||
        !(HasAssignment(line, "down") || HasAssignment(line, "pressed") ||
          HasAssignment(line, "up"));
    if (!taken_[command.is_axis].insert(command.name).second) continue;
    if (auto list = FindCategoryList(line)) {
      size_t end = 0;
      for (size_t from = 0; auto item = FindTranslated(*list, from, &end);
           from = end) {
        command.categories.emplace_back(*item);
      }
    }
    if (command.categories.empty()) {
      if (auto single = FindCategoryField(line)) {
        command.categories.emplace_back(*single);
      }
    }
    if (command.categories.empty())
      command.categories.push_back(kUncategorised);
    commands_.push_back(std::move(command));
  }
  return counts;
}

// The sentences that explain what a seat's files lack, file by file in
// include order.
std::vector<std::string> Diagnostics(
    const std::vector<SeatFile>& files,
    const std::vector<CommandLineReader::Counts>& counts) {
  std::vector<std::string> out;
  for (size_t i = 0; i < files.size(); ++i) {
    const SeatFile& file = files[i];
    for (const std::string& missing : file.missing) {
      out.push_back(missing + " is included but is not in this installation.");
    }
    const CommandLineReader::Counts& c = counts[i];
    if (c.unreadable > 0) {
      out.push_back(GroupDigits(c.unreadable) +
                    (c.unreadable == 1 ? " command line" : " command lines") +
                    " could not be read in " + file.shown + ".");
    } else if (c.read == 0 && !file.includes_found) {
      out.push_back("No command lines could be read from " + file.shown + ".");
    }
  }
  return out;
}

}  // namespace

Json StockLayout::ToJson() const {
  Json json = Json::object();
  json["name"] = name;
  json["file"] = file.path();
  return json;
}

Json LoadedSeat::ToJson() const {
  // Objects are filled in place with room reserved: growing an object of
  // this JSON type copies every value already in it (its keys are const, so
  // its entries cannot be moved), which would copy the whole command list.
  Json::array_t list;
  list.reserve(commands.size());
  for (const Command& command : commands) list.push_back(command.ToJson());
  Json::array_t layouts;
  for (const StockLayout& layout : stock_layouts) {
    layouts.push_back(layout.ToJson());
  }
  Json::object_t object;
  object.reserve(7);
  object.emplace_back("aircraft", JsonOf(aircraft));
  object.emplace_back("seat", seat);
  object.emplace_back("commands", std::move(list));
  object.emplace_back("categories", categories);
  object.emplace_back("derivation", derivation.ToJson());
  object.emplace_back("stockLayouts", std::move(layouts));
  object.emplace_back("diagnostics", diagnostics);
  return Json(std::move(object));
}

const std::vector<std::string>& CategoryOrder() {
  static const std::vector<std::string> order = {
      "Stick",        "Throttle Grip",    "HOTAS",          "HOCAS",
      "Cyclic Stick", "Collective Stick", "Flight Control", "Control Stick",
      "Weapons",      "Systems",          "Communications"};
  return order;
}

std::vector<Command> ParseCommandLines(std::string_view text) {
  CommandLineReader reader;
  reader.Read(text);
  return reader.Take();
}

std::vector<Command> ApplyStockKeys(std::vector<Command> commands,
                                    const KeyIndex& index) {
  for (Command& command : commands) {
    const auto& map = command.is_axis ? index.axes : index.keys;
    auto it = map.find(command.name);
    if (it == map.end()) continue;
    command.key = it->second;
    command.key_source = KeySource::kStock;
  }
  return commands;
}

std::vector<std::string> CategoryList(const std::vector<Command>& commands) {
  std::vector<std::string> categories;
  std::set<std::string> seen;
  for (const Command& command : commands) {
    for (const std::string& category : command.categories) {
      if (seen.insert(category).second) categories.push_back(category);
    }
  }
  const auto& order = CategoryOrder();
  auto rank = [&](const std::string& name) {
    auto it = std::find(order.begin(), order.end(), name);
    return static_cast<size_t>(it - order.begin());  // order.size(): none
  };
  std::stable_sort(categories.begin(), categories.end(),
                   [&](const std::string& a, const std::string& b) {
                     size_t ra = rank(a);
                     size_t rb = rank(b);
                     if (ra != rb) return ra < rb;
                     if (ra < order.size()) return false;
                     return LocaleLess(a, b);
                   });
  return categories;
}

std::vector<std::string> ExternalProfileReferences(std::string_view text) {
  std::vector<std::string> references;
  for (const auto& m : ExternalProfileRe().FindAll(text)) {
    std::string path = LowerCase(m[1]);
    std::replace(path.begin(), path.end(), '\\', '/');
    references.push_back(std::move(path));
  }
  return references;
}

std::string StockLayoutName(std::string_view path) {
  std::string_view name = LastSegment(path);
  constexpr std::string_view kSuffix = ".diff.lua";
  if (EndsWithIgnoringAsciiCase(name, kSuffix)) {
    name.remove_suffix(kSuffix.size());
  }
  return std::string(TrimJsSpace(name));
}

Result<LoadedSeat> LoadSeat(const ModuleEntry& module,
                            const std::string& seat_id,
                            const std::map<std::string, SourceFile>& shared,
                            const SharedCommandNumbers& numbers) {
  return LoadSeat(module, seat_id, shared, numbers, FileReader());
}

Result<LoadedSeat> LoadSeat(const ModuleEntry& module,
                            const std::string& seat_id,
                            const std::map<std::string, SourceFile>& shared,
                            const SharedCommandNumbers& numbers,
                            const FileReader& reader) {
  auto seat_it = module.seats.find(seat_id);
  if (seat_it == module.seats.end() || !seat_it->second.default_lua) {
    return Error("No default.lua for " + module.id + " / " + seat_id);
  }
  const SeatEntry& seat = seat_it->second;
  auto default_text = seat.default_lua->text();
  if (!default_text) return Error(default_text.error());

  std::vector<SeatFile> files(1);
  files[0].path = seat.default_lua->path();
  files[0].text = std::move(*default_text);
  IncludeWalk walk(module, seat, shared, &reader);
  Status walked = walk.Walk(&files);
  if (!walked.ok()) return Error(walked.error());

  // The lines generated from each file's element calls, in file order.
  std::vector<std::string> generated(files.size());
  if (module.bind_categories) {
    auto text = module.bind_categories->text();
    if (!text) return Error(text.error());
    BindTemplates templates = ParseBindTemplates(*text);
    for (size_t i = 0; i < files.size(); ++i) {
      generated[i] = ExpandTemplates(files[i].text, templates);
    }
  }

  // The combined text: the files, then the generated lines.
  std::string combined = files[0].text;
  for (size_t i = 1; i < files.size(); ++i) {
    combined += '\n';
    combined += files[i].text;
  }
  combined += '\n';
  bool first_part = true;
  for (const std::string& part : generated) {
    if (part.empty()) continue;
    if (!first_part) combined += '\n';
    combined += part;
    first_part = false;
  }

  // The commands, read file by file as they stand in the combined text, so
  // that each file's lines are counted.
  CommandLineReader lines;
  std::vector<CommandLineReader::Counts> counts;
  counts.reserve(files.size());
  for (const SeatFile& file : files) counts.push_back(lines.Read(file.text));
  for (size_t i = 0; i < files.size(); ++i) {
    if (!generated[i].empty()) counts[i].read += lines.Read(generated[i]).read;
  }
  std::vector<Command> commands = lines.Take();

  std::vector<KeyIndex> file_indexes;
  std::vector<std::map<std::string, std::string>> seat_files;
  file_indexes.reserve(seat.stock_profiles.size());
  for (const SourceFile& profile : seat.stock_profiles) {
    auto text = profile.text();
    if (!text) return Error(text.error());
    file_indexes.push_back(BuildKeyIndex({*text}));
    seat_files.push_back(MergedKeys(file_indexes.back()));
  }

  // Keys are derived from the module's cockpit files; a module without them
  // can still resolve the lines that use only simulator-wide commands.
  bool has_symbols = module.command_defs && module.devices;
  std::optional<SeatDerivation> derivation;
  {
    auto read = ReadSeatDerivation(module, seat_id, combined, numbers);
    if (!read) return Error(read.error());
    if (has_symbols || !read->derived.by_name.empty()) {
      derivation = std::move(*read);
    }
  }

  // A derivation that a simulator-written profile proves (one clean file of
  // enough overlap) judges the stock profiles: one that disagrees with it
  // was written for an older version of the module.
  const DerivedKeys* proven = nullptr;
  if (derivation) {
    std::vector<std::map<std::string, std::string>> files = seat_files;
    files.insert(files.end(), derivation->other_files.begin(),
                 derivation->other_files.end());
    if (BestFile(files, derivation->derived)) proven = &derivation->derived;
  }
  StockChoice stock = ChooseStockKeys(file_indexes, proven);
  commands = ApplyStockKeys(std::move(commands), stock.fresh);

  LoadedSeat loaded;
  if (derivation) {
    CheckedCommands checked =
        GradeSeatDerivation(module.id, seat_id, std::move(*derivation),
                            stock.fresh, seat_files, std::move(commands));
    commands = std::move(checked.commands);
    loaded.derivation = std::move(checked.report);
  }
  commands = ApplyStaleKeys(std::move(commands), stock.stale_keys);

  for (const SourceFile& profile : seat.stock_profiles) {
    std::string name = StockLayoutName(profile.path());
    if (name.empty()) continue;
    loaded.stock_layouts.push_back({std::move(name), profile});
  }
  std::stable_sort(loaded.stock_layouts.begin(), loaded.stock_layouts.end(),
                   [](const StockLayout& a, const StockLayout& b) {
                     return LocaleLess(a.name, b.name);
                   });

  loaded.aircraft = SummariseModule(module);
  loaded.seat = seat_id;
  loaded.categories = CategoryList(commands);
  loaded.commands = std::move(commands);
  loaded.diagnostics = Diagnostics(files, counts);
  return loaded;
}

FileReader InstallationReader(const std::vector<std::string>& roots) {
  std::vector<std::pair<std::string, std::string>> named;
  for (const std::string& root : roots)
    named.emplace_back(RootName(root), root);
  return [named](const std::string& path) -> Result<std::string> {
    size_t slash = path.find('/');
    std::string_view first = std::string_view(path).substr(0, slash);
    for (const auto& [name, root] : named) {
      if (name != first || slash == std::string::npos) continue;
      std::string full = root;
      size_t start = slash + 1;
      while (start <= path.size()) {
        size_t next = path.find('/', start);
        if (next == std::string::npos) next = path.size();
        full =
            JoinPath(full, std::string_view(path).substr(start, next - start));
        start = next + 1;
      }
      auto text = ReadText(full);
      if (text.ok()) return text;
    }
    return Error(path + " is not there");
  };
}

}  // namespace stickwise
