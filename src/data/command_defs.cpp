#include "data/command_defs.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/js_text.h"
#include "data/line_fields.h"
#include "data/lua_text.h"

namespace stickwise {
namespace {

// The rules below are matched by hand (LineScan); each comment gives the
// regular expression it implements. Every rule begins with \s* and an
// identifier, so that beginning is read once per line (LineHead).

struct LineHead {
  // ^\s*([A-Za-z_][A-Za-z0-9_]*): empty when the line has no identifier.
  std::string_view name;
  // The scan after name\s*=\s*, when the line goes on that way.
  std::optional<LineScan> value;
  // ^\s*(?:local\s+)?(word)\s*=\s*: the word and the scan after it. The
  // optional "local" cannot be skipped when present (the word would then be
  // "local" itself, which no rule wants), so it is taken when followed by
  // white space and a word.
  std::string_view keyword;
  std::optional<LineScan> keyword_value;
};

std::optional<LineScan> AfterAssignment(LineScan s) {
  if (!s.Space().Char('=')) return std::nullopt;
  s.Space();
  return s;
}

LineHead ReadHead(std::string_view line) {
  LineHead head;
  LineScan s(line);
  if (!s.Space().Ident(&head.name)) return head;
  head.value = AfterAssignment(s);
  if (head.name != "local") {
    head.keyword = head.name;
    head.keyword_value = head.value;
    return head;
  }
  LineScan t = s;
  if (t.Spaces() && t.Ident(&head.keyword)) {
    head.keyword_value = AfterAssignment(t);
  }
  return head;
}

// ^\s*(?:local\s+)?start_command\s*=\s*(\d+)
std::optional<std::string_view> StartCommand(const LineHead& head) {
  std::string_view digits;
  if (head.keyword != "start_command" || !head.keyword_value) {
    return std::nullopt;
  }
  LineScan s = *head.keyword_value;
  if (!s.Digits(&digits)) return std::nullopt;
  return digits;
}

// ^\s*([A-Za-z_][A-Za-z0-9_]*)\s*=\s*(\{)?\s*$
std::optional<std::string_view> TableOpen(const LineHead& head) {
  if (!head.value) return std::nullopt;
  LineScan s = *head.value;
  s.Char('{');
  if (!s.Space().AtEnd()) return std::nullopt;
  return head.name;
}

struct Entry {
  std::string_view name;
  std::string_view digits;
};

// ^\s*([A-Za-z_][A-Za-z0-9_]*)\s*=\s*counter\(\)
std::optional<std::string_view> CounterEntry(const LineHead& head) {
  if (!head.value) return std::nullopt;
  LineScan s = *head.value;
  if (!s.Lit("counter()")) return std::nullopt;
  return head.name;
}

// ^\s*([A-Za-z_][A-Za-z0-9_]*)\s*=\s*(\d+)\s*[,;]  (with `separators` ",;")
// ^([A-Za-z_][A-Za-z0-9_]*)\s*=\s*(\d+)\s*,       (on a trimmed line, ",")
std::optional<Entry> NumberEntry(const LineHead& head,
                                 std::string_view separators) {
  if (!head.value) return std::nullopt;
  LineScan s = *head.value;
  std::string_view digits;
  if (!s.Digits(&digits)) return std::nullopt;
  s.Space();
  if (s.AtEnd() || separators.find(s.rest()[0]) == std::string_view::npos) {
    return std::nullopt;
  }
  return Entry{head.name, digits};
}

// ^([A-Za-z_][A-Za-z0-9_]*)\s*=\s*reset_counter\(\s*(\d+)?\s*\)
std::optional<Entry> ResetEntry(const LineHead& head) {
  if (!head.value) return std::nullopt;
  LineScan s = *head.value;
  if (!s.Lit("reset_counter(")) return std::nullopt;
  std::string_view digits;
  s.Space().Digits(&digits);  // optional: empty when absent
  if (!s.Space().Char(')')) return std::nullopt;
  return Entry{head.name, digits};
}

// ^\s*local\s+count\s*=\s*(\d+)
std::optional<std::string_view> LocalCount(std::string_view line) {
  LineScan s(line);
  std::string_view digits;
  if (s.Space().Lit("local") && s.Spaces() && s.Lit("count") &&
      s.Space().Char('=') && s.Space().Digits(&digits)) {
    return digits;
  }
  return std::nullopt;
}

// ^\s*devices\["([^"]+)"\]\s*=  -- the device name, with the scan after "=".
std::optional<std::string_view> DeviceStart(LineScan& s,
                                            std::string_view line) {
  if (!s.Space().Lit("devices[\"")) return std::nullopt;
  size_t start = s.pos();
  size_t quote = line.find('"', start);
  if (quote == std::string_view::npos || quote == start) return std::nullopt;
  s = LineScan(line, quote + 1);
  if (!s.Char(']') || !s.Space().Char('=')) return std::nullopt;
  s.Space();
  return line.substr(start, quote - start);
}

// The two marks of the counter-reset form (searched once per file).
const JsRegex& FormDeviceSubcommandsRe() {
  static const JsRegex re(R"(device_subcommands\s*=)", "device_subcommands");
  return re;
}
const JsRegex& FormResetCounterRe() {
  static const JsRegex re(R"(reset_counter\s*\()", "reset_counter");
  return re;
}

// The simulator-wide symbol of a name: iCommand + name, unless the file
// already wrote the prefix (Keys = { iCommandPlaneWheelBrakeOn = 74, }).
std::string GlobalSymbol(std::string_view name) {
  if (name.substr(0, 8) == "iCommand") return std::string(name);
  return "iCommand" + std::string(name);
}

// A run of digits as a number (never absent: the patterns only capture
// digits).
double Digits(std::string_view digits) { return JsNumber(digits).value_or(0); }

// Lines cheaply known to match none of the table-form rules: every rule
// needs an "=" on the line.
bool MayAssign(std::string_view line) {
  return line.find('=') != std::string_view::npos;
}

// The text with every --[[ ... ]] block comment blanked (line breaks kept,
// so line-based rules still see the lines around it).
std::string BlankBlockComments(std::string_view text) {
  std::string out(text);
  size_t from = 0;
  while (true) {
    size_t open = out.find("--[[", from);
    if (open == std::string::npos) break;
    size_t close = out.find("]]", open + 4);
    size_t end = close == std::string::npos ? out.size() : close + 2;
    for (size_t i = open; i < end; ++i) {
      if (out[i] != '\n' && out[i] != '\r') out[i] = ' ';
    }
    from = end;
  }
  return out;
}

// A number and how it was obtained.
struct Value {
  double number;
  Provenance provenance;
};

Provenance Worse(Provenance a, Provenance b) {
  return a == Provenance::kStated && b == Provenance::kStated
             ? Provenance::kStated
             : Provenance::kCounted;
}

// The small numeric language of command_defs.lua files: variables
// (start_command, counters, helpers such as cb_start_cmd), counter
// functions that add one to their variable and answer it, and table
// entries already read.
class NumberScope {
 public:
  NumberScope() {
    vars_["start_command"] = Value{3000, Provenance::kStated};
    vars_["count"] = Value{0, Provenance::kStated};
    counters_["counter"] = "count";
  }

  void Set(std::string_view name, std::optional<Value> value) {
    if (value) {
      vars_[std::string(name)] = *value;
    } else {
      vars_.erase(std::string(name));  // unknown from here on
    }
  }
  std::optional<Value> Get(std::string_view name) const {
    auto it = vars_.find(name);
    if (it == vars_.end()) return std::nullopt;
    return it->second;
  }
  bool IsCounterVar(std::string_view name) const {
    for (const auto& [fn, var] : counters_) {
      if (var == name) return true;
    }
    return false;
  }
  void AddCounter(std::string_view fn, std::string_view var) {
    counters_[std::string(fn)] = std::string(var);
  }

  // FN() when FN is a counter function: adds one to its variable and
  // answers the new value (counted); nullopt when the variable is unknown
  // (then it stays unknown). `*is_call` tells whether it was such a call.
  std::optional<Value> Call(std::string_view fn, bool* is_call) {
    auto it = counters_.find(fn);
    *is_call = it != counters_.end();
    if (!*is_call) return std::nullopt;
    auto var = vars_.find(it->second);
    if (var == vars_.end()) return std::nullopt;
    var->second.number += 1;
    return Value{var->second.number, Provenance::kCounted};
  }

  // term (('+'|'-') term)*, a term being digits, a known variable or a
  // known table entry (table.entry); or a counter call FN() alone. The
  // scan must end at the line's end, a ',' or ';', or a "--" comment.
  // `*counted_call`: the expression was a counter call (even an unknown one).
  std::optional<Value> Evaluate(LineScan s, const CommandSymbols& symbols,
                                bool* counter_call) {
    *counter_call = false;
    std::string_view first;
    {
      LineScan t = s;
      if (t.Ident(&first) && t.Lit("()") && AtValueEnd(t)) {
        bool is_call = false;
        auto value = Call(first, &is_call);
        if (is_call) {
          *counter_call = true;
          return value;
        }
        return std::nullopt;
      }
    }
    std::optional<Value> total;
    int sign = 1;
    while (true) {
      s.Space();
      std::optional<Value> term;
      std::string_view word;
      if (s.Digits(&word)) {
        term = Value{Digits(word), Provenance::kStated};
      } else if (s.Ident(&word, /*dots=*/true)) {
        if (word.find('.') != std::string_view::npos) {
          auto it = symbols.commands.find(word);
          if (it == symbols.commands.end()) return std::nullopt;
          auto p = symbols.provenance.find(word);
          term = Value{it->second, p == symbols.provenance.end()
                                       ? Provenance::kCounted
                                       : p->second};
        } else {
          term = Get(word);
        }
      }
      if (!term) return std::nullopt;
      if (!total) {
        total = Value{sign * term->number, term->provenance};
      } else {
        total->number += sign * term->number;
        total->provenance = Worse(total->provenance, term->provenance);
      }
      s.Space();
      if (s.Char('+')) {
        sign = 1;
      } else if (s.Char('-')) {
        if (s.Char('-')) return total;  // a comment ends the value
        sign = -1;
      } else {
        break;
      }
    }
    if (!AtValueEnd(s)) return std::nullopt;
    return total;
  }

 private:
  static bool AtValueEnd(LineScan s) {
    s.Space();
    if (s.AtEnd() || s.Char(',') || s.Char(';')) return true;
    return s.Lit("--");
  }

  SymbolMap<Value> vars_;
  std::map<std::string, std::string, std::less<>> counters_;  // fn -> var
};

// `local function NAME()` whose body adds one to a variable and returns it:
// the function's name and the variable, read from the lines that follow.
std::optional<std::pair<std::string, std::string>> CounterFunction(
    const std::vector<std::string_view>& lines, size_t* i) {
  LineScan s(lines[*i]);
  std::string_view fn;
  if (!(s.Space().Lit("local") && s.Spaces() && s.Lit("function") &&
        s.Spaces() && s.Ident(&fn) && s.Space().Lit("()"))) {
    return std::nullopt;
  }
  std::string_view var, added, returned;
  size_t k = *i + 1;
  for (; k < lines.size() && k <= *i + 4; ++k) {
    LineScan t(lines[k]);
    std::string_view a, b, digits;
    if (t.Space().Ident(&a) && t.Space().Char('=') && t.Space().Ident(&b) &&
        a == b && t.Space().Char('+') && t.Space().Digits(&digits) &&
        digits == "1") {
      var = a;
      added = a;
      continue;
    }
    LineScan r(lines[k]);
    std::string_view word;
    if (r.Space().Lit("return") && r.Spaces() && r.Ident(&word)) {
      returned = word;
      continue;
    }
    LineScan e(lines[k]);
    if (e.Space().Lit("end")) break;
  }
  if (var.empty() || returned != added) return std::nullopt;
  *i = k;
  return std::make_pair(std::string(fn), std::string(var));
}

// T["PREFIX"..VAR] or T["PREFIX" .. VAR] or T["NAME"], then "=": the table,
// the quoted text, and whether the loop variable `var` follows it.
struct Bracketed {
  std::string_view table;
  std::string_view text;
  bool with_var;
};
std::optional<Bracketed> BracketedTarget(LineScan& s, std::string_view var) {
  Bracketed b{};
  if (!s.Space().Ident(&b.table) || !s.Space().Char('[') ||
      !s.Space().Char('"')) {
    return std::nullopt;
  }
  std::string_view rest = s.rest();
  size_t quote = rest.find('"');
  if (quote == std::string_view::npos || quote == 0) return std::nullopt;
  b.text = rest.substr(0, quote);
  s = LineScan(rest, quote + 1);
  s.Space();
  if (s.Lit("..")) {
    std::string_view name;
    if (var.empty() || !s.Space().Ident(&name) || name != var) {
      return std::nullopt;
    }
    b.with_var = true;
  }
  if (!s.Space().Char(']') || !s.Space().Char('=')) return std::nullopt;
  s.Space();
  return b;
}

// What a read of the table form records. With kGlobalsOnly the table
// entries are skipped, but the rules still run, since they decide which
// lines are left for the global rule.
enum class TableRecords { kEntriesAndGlobals, kGlobalsOnly };

struct TableReader {
  CommandSymbols symbols;
  NumberScope scope;
  std::string table;  // the current table
  bool globals_only = false;

  void Record(const std::string& symbol, Value value) {
    if (globals_only) return;
    symbols.commands[symbol] = value.number;
    symbols.provenance[symbol] = value.provenance;
  }
  // TABLE.NAME; the symbol is only built when it is recorded.
  void Record(std::string_view table_name, std::string_view name, Value value) {
    if (globals_only) return;
    std::string symbol;
    symbol.reserve(table_name.size() + 1 + name.size());
    symbol.append(table_name).append(1, '.').append(name);
    Record(symbol, value);
  }

  // The lines of a `for VAR = A, B do` loop up to its `end`, run once per
  // value. Only bracketed entries and locals of the numeric language are
  // understood; a loop with anything else leaves every counter it may have
  // advanced unknown. Answers the index of the loop's last line.
  size_t Loop(const std::vector<std::string_view>& lines, size_t i) {
    LineScan s(lines[i]);
    std::string_view var, from, to;
    if (!(s.Space().Lit("for") && s.Spaces() && s.Ident(&var) &&
          s.Space().Char('=') && s.Space().Digits(&from) &&
          s.Space().Char(',') && s.Space().Digits(&to) && s.Spaces() &&
          s.Lit("do") && s.Space().AtEnd())) {
      // A loop of another shape: what it counts cannot be known.
      ForgetCounters();
      return i;
    }
    size_t end = i + 1;
    while (end < lines.size() && TrimJsSpace(lines[end]) != "end") ++end;
    if (end >= lines.size()) return i;
    if (globals_only) return end;  // a loop numbers table entries only
    std::vector<std::string_view> body(lines.begin() + i + 1,
                                       lines.begin() + end);
    // Dry run: every line must be understood before any is recorded.
    bool understood = true;
    for (std::string_view line : body) {
      std::string_view trimmed = TrimJsSpace(line);
      if (trimmed.empty() || trimmed.substr(0, 2) == "--") continue;
      LineScan t(line);
      if (LineScan(line).Space().Lit("local")) continue;
      if (!BracketedTarget(t, var)) understood = false;
    }
    double a = Digits(from), b = Digits(to);
    if (!understood || b - a > 10000) {
      ForgetCounters();
      return end;
    }
    for (double n = a; n <= b; ++n) {
      scope.Set(var, Value{n, Provenance::kStated});
      for (std::string_view line : body) {
        std::string_view trimmed = TrimJsSpace(line);
        if (trimmed.empty() || trimmed.substr(0, 2) == "--") continue;
        LineScan t(line);
        std::string_view name;
        bool call = false;
        if (t.Space().Lit("local") && t.Spaces() && t.Ident(&name) &&
            t.Space().Char('=')) {
          scope.Set(name, scope.Evaluate(t.Space(), symbols, &call));
          continue;
        }
        LineScan u(line);
        auto target = BracketedTarget(u, var);
        if (!target) continue;
        std::string symbol =
            std::string(target->table) + "." + std::string(target->text);
        if (target->with_var) symbol += JsNumberString(n);
        if (auto value = scope.Evaluate(u, symbols, &call)) {
          Record(symbol, *value);
        }
      }
    }
    scope.Set(var, std::nullopt);
    return end;
  }

  void ForgetCounters() {
    for (const char* var : {"count"}) scope.Set(var, std::nullopt);
    for (const auto& var : counter_vars) scope.Set(var, std::nullopt);
  }

  std::vector<std::string> counter_vars;
};

CommandSymbols ParseTableForm(std::string_view raw_text, TableRecords records) {
  // Copied only when there are block comments to blank.
  std::string blanked;
  std::string_view text = raw_text;
  if (raw_text.find("--[[") != std::string_view::npos) {
    blanked = BlankBlockComments(raw_text);
    text = blanked;
  }
  std::vector<std::string_view> lines = SplitLines(text);
  TableReader r;
  r.globals_only = records == TableRecords::kGlobalsOnly;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.find("function") != std::string_view::npos) {
      if (auto counter = CounterFunction(lines, &i)) {
        r.scope.AddCounter(counter->first, counter->second);
        r.counter_vars.push_back(counter->second);
        continue;
      }
    }
    {
      LineScan s(line);
      if (s.Space().Lit("for") && s.Spaces()) {
        i = r.Loop(lines, i);
        continue;
      }
    }
    if (!MayAssign(line)) continue;
    LineHead head = ReadHead(line);
    if (head.name.empty()) continue;  // every rule needs an identifier
    if (r.globals_only) {
      // A global comes only from an `X = N,` line that no earlier rule
      // takes; of those rules only the two below can see such a line (the
      // table and bracket rules need other shapes), and nothing the others
      // track changes which lines are globals.
      if (StartCommand(head)) continue;
      if (head.keyword_value && r.scope.IsCounterVar(head.keyword)) continue;
      if (auto entry = NumberEntry(head, ",;")) {
        r.symbols.globals[GlobalSymbol(entry->name)] = Digits(entry->digits);
      }
      continue;
    }
    if (auto digits = StartCommand(head)) {
      r.scope.Set("start_command", Value{Digits(*digits), Provenance::kStated});
      r.scope.Set("count", Value{Digits(*digits), Provenance::kStated});
      continue;
    }
    bool call = false;
    if (head.keyword_value && r.scope.IsCounterVar(head.keyword)) {
      // count = start_command, count = start_command + 10, count = 10000;
      // the counter function's own `count = count + 1` is left alone.
      LineScan v = *head.keyword_value;
      std::string_view word;
      LineScan w = v;
      if (w.Ident(&word) && word == head.keyword) continue;
      r.scope.Set(head.keyword, r.scope.Evaluate(v, r.symbols, &call));
      continue;
    }
    if (auto name = TableOpen(head)) {
      r.table = std::string(*name);
      continue;
    }
    {
      // T = {} : entries are assigned to it later.
      LineScan s = head.value ? *head.value : LineScan("");
      if (head.value && s.Char('{') && s.Space().Char('}') &&
          (s.Space().AtEnd() || s.Char(';'))) {
        r.table = std::string(head.name);
        continue;
      }
    }
    {
      // T["X"] = value
      LineScan s(line);
      if (auto target = BracketedTarget(s, {})) {
        if (r.globals_only) continue;  // no global comes from such a line
        if (auto value = r.scope.Evaluate(s, r.symbols, &call)) {
          r.Record(target->table, target->text, *value);
        }
        continue;
      }
    }
    if (!r.table.empty() && head.value) {
      if (auto entry = NumberEntry(head, ",;")) {
        // A number stated inside a table: the table's entry, and the
        // simulator-wide command of that name.
        r.Record(r.table, entry->name,
                 Value{Digits(entry->digits), Provenance::kStated});
      } else if (r.globals_only) {
        continue;  // no global comes from another kind of entry
      } else if (auto value = r.scope.Evaluate(*head.value, r.symbols, &call);
                 value || call) {
        if (value) {
          r.Record(r.table, head.name, *value);
          // An entry of stated numbers may also be a helper that later
          // lines build on (counted entries never are).
          if (!call) r.scope.Set(head.name, value);
        }
        continue;
      }
    }
    if (auto entry = NumberEntry(head, ",;")) {
      std::string symbol = GlobalSymbol(entry->name);
      r.symbols.globals[symbol] = Digits(entry->digits);
      r.symbols.provenance[symbol] = Provenance::kStated;
      continue;
    }
    if (head.keyword_value && r.table.empty()) {
      // A numeric helper outside any table (start_custom_command = 6000,
      // local __count_custom = start_custom_command - 1).
      r.scope.Set(head.keyword,
                  r.scope.Evaluate(*head.keyword_value, r.symbols, &call));
    } else if (head.keyword_value && !head.value) {
      r.scope.Set(head.keyword,
                  r.scope.Evaluate(*head.keyword_value, r.symbols, &call));
    } else if (head.value && !r.table.empty()) {
      // A helper after the tables began (cb_start_cmd = device_commands.X).
      r.scope.Set(head.name, r.scope.Evaluate(*head.value, r.symbols, &call));
    }
  }
  return std::move(r.symbols);
}

CommandSymbols ParseCounterResetForm(std::string_view text) {
  CommandSymbols symbols;
  double counter = 3001;
  auto record = [&](std::string_view name, double number,
                    Provenance provenance) {
    std::string symbol = "device_commands." + std::string(name);
    if (symbols.commands.emplace(symbol, number).second) {
      symbols.provenance[symbol] = provenance;
    }
  };
  for (std::string_view raw : SplitLines(text)) {
    std::string_view line = TrimJsSpace(raw);
    if (line.empty() || line.substr(0, 2) == "--") continue;
    // The line is trimmed, so the leading \s* of the line head takes
    // nothing and the rules match from the line's start as ^ does.
    LineHead head = ReadHead(line);
    if (auto entry = ResetEntry(head)) {
      counter = entry->digits.empty() ? 3001 : Digits(entry->digits);
      record(entry->name, counter, Provenance::kStated);
    } else if (auto name = CounterEntry(head)) {
      counter += 1;
      record(*name, counter, Provenance::kCounted);
    } else if (auto entry = NumberEntry(head, ",")) {
      record(entry->name, Digits(entry->digits), Provenance::kStated);
    }
  }
  return symbols;
}

}  // namespace

std::string_view ProvenanceName(Provenance provenance) {
  switch (provenance) {
    case Provenance::kStated:
      return "stated";
    case Provenance::kTable:
      return "table";
    case Provenance::kCounted:
      break;
  }
  return "counted";
}

CommandSymbols ParseCommandDefs(std::string_view text) {
  if (FormDeviceSubcommandsRe().Contains(text) &&
      FormResetCounterRe().Contains(text)) {
    return ParseCounterResetForm(text);
  }
  return ParseTableForm(text, TableRecords::kEntriesAndGlobals);
}

SymbolMap<double> ParseCommandGlobals(std::string_view text) {
  if (FormDeviceSubcommandsRe().Contains(text) &&
      FormResetCounterRe().Contains(text)) {
    return {};
  }
  return ParseTableForm(text, TableRecords::kGlobalsOnly).globals;
}

DeviceNumbers ParseDevices(std::string_view text) {
  DeviceNumbers devices;
  double counter = 0;
  for (std::string_view line : SplitLines(text)) {
    if (!MayAssign(line)) continue;
    if (auto digits = LocalCount(line)) {
      counter = Digits(*digits);
      continue;
    }
    LineScan s(line);
    auto name = DeviceStart(s, line);
    if (!name) continue;
    std::string_view digits;
    if (s.Digits(&digits)) {
      // ^\s*devices\["([^"]+)"\]\s*=\s*(\d+)
      devices[std::string(*name)] = Digits(digits);
    } else if (s.Lit("counter()")) {
      // ^\s*devices\["([^"]+)"\]\s*=\s*counter\(\)
      counter += 1;
      devices[std::string(*name)] = counter;
    }
  }
  return devices;
}

}  // namespace stickwise
