// libFuzzer target for the profile reader and writer.
//
// Reading never crashes, and writing is stable: once a text has been read
// and written, reading and writing it again gives the same text. A written
// profile is whole, and every cut of it (past its first word) is damaged. The
// written text re-reads to the same entries: every name the reader gave
// comes back unchanged unless it held a control character, and names of any
// bytes (pieces of the input) stay inside their strings, so the entries
// around them read back whole. The reader takes the first occurrence of
// each field it looks for, wherever it stands, and raw texts (axis filters,
// kept top-level blocks) are written back verbatim in new places; so
// stability holds only when those raw texts hold none of the field names the
// reader searches for. Inputs with such raw texts are only read and written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/lua_text.h"
#include "data/profile_format.h"

namespace stickwise {
namespace {

bool Holds(std::string_view text, std::initializer_list<const char*> fields) {
  for (const char* field : fields) {
    if (text.find(field) != std::string_view::npos) return true;
  }
  return false;
}

// Raw texts that a re-read could mistake for the profile's own fields.
bool RawTextsAreInert(const DeviceDiff& diff) {
  for (const DiffEntry& entry : diff.entries) {
    for (const auto* list : {&entry.added, &entry.changed, &entry.removed}) {
      for (const Binding& binding : *list) {
        if (binding.filter_raw &&
            Holds(*binding.filter_raw,
                  {"[\"key\"]", "[\"name\"]", "[\"reformers\"]", "[\"added\"]",
                   "[\"changed\"]", "[\"removed\"]", "[\"keyDiffs\"]",
                   "[\"axisDiffs\"]"})) {
          return false;
        }
      }
    }
  }
  for (const ProfileBlock& block : diff.other_blocks) {
    if (Holds(block.body, {"[\"keyDiffs\"]", "[\"axisDiffs\"]"})) return false;
  }
  return true;
}

std::string Write(const DeviceDiff& diff) {
  return WriteProfile(diff.entries, diff.other_blocks);
}

bool HoldsControl(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

bool HasBindings(const DiffEntry& entry) {
  return !entry.added.empty() || !entry.changed.empty() ||
         !entry.removed.empty();
}

// The kind and name of each entry written, in order of kind and name.
std::vector<std::pair<bool, std::string>> Names(
    const std::vector<DiffEntry>& entries) {
  std::vector<std::pair<bool, std::string>> names;
  for (const DiffEntry& entry : entries) {
    if (HasBindings(entry)) names.emplace_back(entry.is_axis, entry.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Entries named by pieces of `bytes`, each with one binding.
std::vector<DiffEntry> EntriesNamedBy(std::string_view bytes) {
  constexpr size_t kPieces = 6;
  std::vector<DiffEntry> entries;
  size_t size = bytes.size() / kPieces + 1;
  for (size_t i = 0; i < kPieces && i * size <= bytes.size(); ++i) {
    DiffEntry entry;
    entry.key = "d" + std::to_string(3001 + i);
    entry.name = std::string(bytes.substr(i * size, size));
    entry.added.push_back(Binding{"JOY_BTN1", {"LAlt"}, {}, {}});
    entries.push_back(std::move(entry));
  }
  return entries;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace
}  // namespace stickwise

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace stickwise;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string_view file_name = text.substr(0, text.find('\n'));
  if (file_name.size() > 200) file_name = file_name.substr(0, 200);

  // The reader's brace index answers as a plain scan does (checked on the
  // first braces, from the start and from a view that cuts the text).
  BraceIndex index(text);
  std::string_view cut = text.substr(0, text.size() - text.size() / 3);
  for (size_t open = text.find('{'), seen = 0;
       open != std::string_view::npos && seen < 64;
       open = text.find('{', open + 1), ++seen) {
    Check(index.Match(text, open) == MatchBrace(text, open));
    if (open < cut.size()) {
      Check(index.Match(cut, open) == MatchBrace(cut, open));
    }
  }

  DeviceDiff diff = ReadProfile(text, DeviceFileNameOf(file_name));
  std::string once = Write(diff);

  // Every raw filter reads, draws, and writes from its values stably (the
  // numbers are rounded once, then stay).
  DeviceDiff tuned = diff;
  for (DiffEntry& entry : tuned.entries) {
    for (auto* list : {&entry.added, &entry.changed, &entry.removed}) {
      for (Binding& binding : *list) {
        if (!binding.filter_raw) continue;
        binding.filter = ReadAxisFilter(*binding.filter_raw);
        for (const CurvePoint& point :
             SampleResponseCurve(*binding.filter, 9)) {
          Check(point.input >= -1 && point.input <= 1);
        }
      }
    }
  }
  std::string tuned_once = Write(tuned);
  DeviceDiff tuned_again = ReadProfile(tuned_once, "x");
  for (DiffEntry& entry : tuned_again.entries) {
    for (auto* list : {&entry.added, &entry.changed, &entry.removed}) {
      for (Binding& binding : *list) {
        if (binding.filter_raw) {
          binding.filter = ReadAxisFilter(*binding.filter_raw);
        }
      }
    }
  }

  // JSON carries every field unchanged.
  Result<DeviceDiff> from_json = FromJson<DeviceDiff>(ToJson(diff));
  Check(from_json.ok() && *from_json == diff);

  // Any name stays inside its string: the entries around it read back
  // whole, and the names read back hold no control character and write the
  // same text again.
  std::vector<DiffEntry> named = EntriesNamedBy(text);
  std::string named_text = WriteProfile(named);
  DeviceDiff named_back = ReadProfile(named_text, "x");
  Check(named_back.entries.size() == named.size());
  for (size_t i = 0; i < named.size(); ++i) {
    const DiffEntry& back = named_back.entries[i];
    Check(back.key == named[i].key && back.added == named[i].added &&
          back.changed.empty() && back.removed.empty());
    Check(!HoldsControl(back.name));
    bool plain = !HoldsControl(named[i].name) &&
                 named[i].name.find('\\') == std::string::npos;
    if (plain) Check(back.name == named[i].name);
  }
  Check(WriteProfile(named_back.entries) == named_text);
  Check(!named_back.damage);
  size_t cut_at = 5 + size % (named_text.size() - 5);
  Check(ReadProfile(std::string_view(named_text).substr(0, cut_at), "x")
            .damage.has_value());

  if (!RawTextsAreInert(diff)) return 0;
  DeviceDiff again = ReadProfile(once, "x");
  Check(Write(again) == once);
  // A name with a control character, or a backslash escape that Lua or the
  // reader cannot take (such as \300, above 255), is repaired when written.
  bool names_plain = true;
  for (const DiffEntry& entry : diff.entries) {
    names_plain = names_plain && !HoldsControl(entry.name) &&
                  entry.name.find('\\') == std::string::npos;
  }
  if (names_plain) Check(Names(again.entries) == Names(diff.entries));
  if (RawTextsAreInert(tuned_again)) Check(Write(tuned_again) == tuned_once);
  return 0;
}
