#include "data/command_loader.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "data/js_text.h"
#include "data/line_fields.h"
#include "data/lua_text.h"
#include "data/templates.h"
#include "native/install_files.h"

namespace stickwise {
namespace {

const JsRegex& ExternalProfileRe() {
  static const JsRegex re(R"js(external_profile\s*\([^)]*?"([^"]+)")js",
                          "external_profile");
  return re;
}

constexpr char kUncategorised[] = "Uncategorised";

// Locale-aware order (the root locale's collation), as lists shown to the
// user are sorted. Falls back to code-unit order without collation data.
class LocaleOrder {
 public:
  LocaleOrder() {
    UErrorCode status = U_ZERO_ERROR;
    collator_.reset(
        icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) collator_.reset();
  }
  bool Less(std::string_view a, std::string_view b) const {
    if (!collator_) return a < b;
    UErrorCode status = U_ZERO_ERROR;
    auto order = collator_->compareUTF8(
        icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
        icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    return U_SUCCESS(status) ? order == UCOL_LESS : a < b;
  }

 private:
  std::unique_ptr<icu::Collator> collator_;
};

// One collator per thread: loads may run on several threads at once.
const LocaleOrder& Locale() {
  thread_local const LocaleOrder order;
  return order;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '\n';
    out += parts[i];
  }
  return out;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text.substr(text.size() - suffix.size()) == suffix;
}

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  std::string_view tail = text.substr(text.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

std::string_view LastSegment(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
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
  object.reserve(6);
  object.emplace_back("aircraft", JsonOf(aircraft));
  object.emplace_back("seat", seat);
  object.emplace_back("commands", std::move(list));
  object.emplace_back("categories", categories);
  object.emplace_back("derivation", derivation.ToJson());
  object.emplace_back("stockLayouts", std::move(layouts));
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
  std::vector<Command> commands;
  std::set<std::pair<bool, std::string>> taken;
  for (std::string_view raw : SplitLines(text)) {
    std::string_view line = TrimJsSpace(raw);
    if (line.empty() || line.substr(0, 2) == "--") continue;
    auto name = FindNameField(line);
    if (!name) continue;
    Command command;
    command.name = UnescapeSingleQuotes(*name);
    command.is_axis =
        HasAssignment(line, "action") ||
        !(HasAssignment(line, "down") || HasAssignment(line, "pressed"));
    if (!taken.emplace(command.is_axis, command.name).second) continue;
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
    commands.push_back(std::move(command));
  }
  return commands;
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
                     return Locale().Less(a, b);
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
  auto seat_it = module.seats.find(seat_id);
  if (seat_it == module.seats.end() || !seat_it->second.default_lua) {
    return Error("No default.lua for " + module.id + " / " + seat_id);
  }
  const SeatEntry& seat = seat_it->second;
  auto default_text = seat.default_lua->text();
  if (!default_text) return Error(default_text.error());

  std::vector<std::string> included;
  for (const std::string& reference :
       ExternalProfileReferences(*default_text)) {
    const SourceFile* file = nullptr;
    if (EndsWith(reference, "keyboard/default.lua") && seat.keyboard_lua) {
      file = &*seat.keyboard_lua;
    } else {
      auto it = shared.find(std::string(LastSegment(reference)));
      if (it != shared.end()) file = &it->second;
    }
    if (file == nullptr) continue;
    auto text = file->text();
    if (!text) return Error(text.error());
    included.push_back(std::move(*text));
  }

  std::string generated;
  if (module.bind_categories) {
    auto text = module.bind_categories->text();
    if (!text) return Error(text.error());
    BindTemplates templates = ParseBindTemplates(*text);
    std::vector<std::string> parts;
    std::string own = ExpandTemplates(*default_text, templates);
    if (!own.empty()) parts.push_back(std::move(own));
    for (const std::string& text_of_include : included) {
      std::string lines = ExpandTemplates(text_of_include, templates);
      if (!lines.empty()) parts.push_back(std::move(lines));
    }
    generated = Join(parts);
  }

  std::string combined = *default_text;
  for (const std::string& text : included) {
    combined += '\n';
    combined += text;
  }
  combined += '\n';
  combined += generated;

  std::vector<Command> commands = ParseCommandLines(combined);

  std::vector<std::string> profile_texts;
  profile_texts.reserve(seat.stock_profiles.size());
  for (const SourceFile& profile : seat.stock_profiles) {
    auto text = profile.text();
    if (!text) return Error(text.error());
    profile_texts.push_back(std::move(*text));
  }
  std::vector<std::string_view> views(profile_texts.begin(),
                                      profile_texts.end());
  KeyIndex index = BuildKeyIndex(views);
  commands = ApplyStockKeys(std::move(commands), index);

  LoadedSeat loaded;
  if (module.command_defs && module.devices) {
    auto checked = DeriveAndCheck(module, seat_id, combined, index,
                                  profile_texts, numbers, std::move(commands));
    if (!checked) return Error(checked.error());
    commands = std::move(checked->commands);
    loaded.derivation = std::move(checked->report);
  }

  for (const SourceFile& profile : seat.stock_profiles) {
    std::string name = StockLayoutName(profile.path());
    if (name.empty()) continue;
    loaded.stock_layouts.push_back({std::move(name), profile});
  }
  std::stable_sort(loaded.stock_layouts.begin(), loaded.stock_layouts.end(),
                   [](const StockLayout& a, const StockLayout& b) {
                     return Locale().Less(a.name, b.name);
                   });

  loaded.aircraft = SummariseModule(module);
  loaded.seat = seat_id;
  loaded.categories = CategoryList(commands);
  loaded.commands = std::move(commands);
  return loaded;
}

}  // namespace stickwise
