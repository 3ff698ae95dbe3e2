#include "data/command_defs.h"

#include <optional>
#include <string>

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

// ^\s*(?:local\s+)?count\s*=\s*(?:start_command|count)\b  -- an identifier
// read whole ends at a word boundary.
bool CountReset(const LineHead& head) {
  if (head.keyword != "count" || !head.keyword_value) return false;
  LineScan s = *head.keyword_value;
  std::string_view word;
  return s.Ident(&word) && (word == "start_command" || word == "count");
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

// ^\s*([A-Za-z_][A-Za-z0-9_]*)\s*=\s*start_command\s*\+\s*(\d+)
std::optional<Entry> OffsetEntry(const LineHead& head) {
  if (!head.value) return std::nullopt;
  LineScan s = *head.value;
  std::string_view digits;
  if (!s.Lit("start_command") || !s.Space().Char('+') ||
      !s.Space().Digits(&digits)) {
    return std::nullopt;
  }
  return Entry{head.name, digits};
}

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

// A run of digits as a number (never absent: the patterns only capture
// digits).
double Digits(std::string_view digits) { return JsNumber(digits).value_or(0); }

// Lines cheaply known to match none of the table-form rules: every rule
// needs an "=" on the line.
bool MayAssign(std::string_view line) {
  return line.find('=') != std::string_view::npos;
}

// `globals_only`: skip recording table entries (the rules still run, since
// they decide which lines are left for the global rule).
CommandSymbols ParseTableForm(std::string_view text, bool globals_only) {
  CommandSymbols symbols;
  double start = 3000;
  double counter = 0;
  std::string table;
  for (std::string_view line : SplitLines(text)) {
    if (!MayAssign(line)) continue;
    LineHead head = ReadHead(line);
    if (head.name.empty()) continue;  // every rule needs an identifier
    if (auto digits = StartCommand(head)) {
      start = Digits(*digits);
      counter = start;
      continue;
    }
    if (CountReset(head)) {
      if (line.find("start_command") != std::string_view::npos) {
        counter = start;
      }
      continue;
    }
    if (auto name = TableOpen(head)) {
      table = std::string(*name);
      continue;
    }
    if (!table.empty()) {
      if (auto entry = OffsetEntry(head)) {
        if (globals_only) continue;
        std::string symbol = table + "." + std::string(entry->name);
        symbols.commands[symbol] = start + Digits(entry->digits);
        symbols.provenance[symbol] = Provenance::kStated;
        continue;
      }
      if (auto name = CounterEntry(head)) {
        counter += 1;
        if (globals_only) continue;
        std::string symbol = table + "." + std::string(*name);
        symbols.commands[symbol] = counter;
        symbols.provenance[symbol] = Provenance::kCounted;
        continue;
      }
    }
    if (auto entry = NumberEntry(head, ",;")) {
      std::string symbol = "iCommand" + std::string(entry->name);
      symbols.globals[symbol] = Digits(entry->digits);
      symbols.provenance[symbol] = Provenance::kStated;
    }
  }
  return symbols;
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
  return provenance == Provenance::kStated ? "stated" : "counted";
}

CommandSymbols ParseCommandDefs(std::string_view text) {
  if (FormDeviceSubcommandsRe().Contains(text) &&
      FormResetCounterRe().Contains(text)) {
    return ParseCounterResetForm(text);
  }
  return ParseTableForm(text, /*globals_only=*/false);
}

SymbolMap<double> ParseCommandGlobals(std::string_view text) {
  if (FormDeviceSubcommandsRe().Contains(text) &&
      FormResetCounterRe().Contains(text)) {
    return {};
  }
  return ParseTableForm(text, /*globals_only=*/true).globals;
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
