// Writing profiles in the simulator's own layout.
#include <algorithm>
#include <string>

#include "data/lua_text.h"
#include "data/profile_format.h"

namespace stickwise {
namespace {

void Indent(std::string* out, int tabs) { out->append(tabs, '\t'); }

void AppendBool(std::string* out, bool value) {
  out->append(value ? "true" : "false");
}

// Writes only the inside of the filter table; WriteBinding supplies the braces around it. The
// fields go out in name order, so a new field belongs at its sorted place, not at the end.
void WriteFilterLines(std::string* out, const AxisFilter& f) {
  Indent(out, 6);
  out->append("[\"curvature\"] = {\n");
  for (size_t i = 0; i < f.curvature.size(); ++i) {
    Indent(out, 7);
    out->push_back('[');
    // Lua lists count from 1, so a curvature of two points gets the indexes [1] and [2].
    out->append(std::to_string(i + 1));
    out->append("] = ");
    AppendLuaNumber(out, f.curvature[i]);
    out->append(",\n");
  }
  Indent(out, 6);
  out->append("},\n");
  auto number = [&](const char* field, double value) {
    Indent(out, 6);
    out->append(field);
    out->append(" = ");
    AppendLuaNumber(out, value);
    out->append(",\n");
  };
  auto boolean = [&](const char* field, bool value) {
    Indent(out, 6);
    out->append(field);
    out->append(" = ");
    AppendBool(out, value);
    out->append(",\n");
  };
  number("[\"deadzone\"]", f.deadzone);
  boolean("[\"hardwareDetent\"]", f.hardware_detent);
  number("[\"hardwareDetentAB\"]", f.hardware_detent_ab);
  number("[\"hardwareDetentMax\"]", f.hardware_detent_max);
  boolean("[\"invert\"]", f.invert);
  number("[\"saturationX\"]", f.saturation_x);
  number("[\"saturationY\"]", f.saturation_y);
  boolean("[\"slider\"]", f.slider);
}

void WriteBinding(std::string* out, const Binding& binding) {
  // A modelled filter wins over the raw text when both are set. ReadBindings fills only
  // filter_raw, so a binding that was read and left alone takes the second branch.
  if (binding.filter) {
    Indent(out, 5);
    out->append("[\"filter\"] = {\n");
    WriteFilterLines(out, *binding.filter);
    Indent(out, 5);
    out->append("},\n");
  } else if (binding.filter_raw) {
    Indent(out, 5);
    // No line break follows the brace here: the raw text is everything the reader found between
    // the braces, its own line breaks and indentation included.
    out->append("[\"filter\"] = {");
    out->append(*binding.filter_raw);
    out->append("},\n");
  }
  Indent(out, 5);
  out->append("[\"key\"] = ");
  AppendLuaQuoted(out, binding.key);
  out->append(",\n");
  if (!binding.reformers.empty()) {
    Indent(out, 5);
    out->append("[\"reformers\"] = {\n");
    for (size_t i = 0; i < binding.reformers.size(); ++i) {
      Indent(out, 6);
      out->push_back('[');
      out->append(std::to_string(i + 1));
      out->append("] = ");
      AppendLuaQuoted(out, binding.reformers[i]);
      out->append(",\n");
    }
    Indent(out, 5);
    out->append("},\n");
  }
}

void WriteList(std::string* out, const char* label,
               const std::vector<Binding>& list) {
  // An empty list leaves no field at all, and ReadBindingList turns a missing field back into an
  // empty list.
  if (list.empty()) return;
  Indent(out, 3);
  out->append(label);
  out->append(" = {\n");
  for (size_t i = 0; i < list.size(); ++i) {
    Indent(out, 4);
    out->push_back('[');
    // Indexes are renumbered from 1 in list order. The reader drops the numbers it finds, so a gap
    // in the source file closes here.
    out->append(std::to_string(i + 1));
    out->append("] = {\n");
    WriteBinding(out, list[i]);
    Indent(out, 4);
    out->append("},\n");
  }
  Indent(out, 3);
  out->append("},\n");
}

// A name as written, quotes included. Entries and blocks are sorted by the
// text between the quotes, so that a profile read back, whose names hold
// what was written, sorts the same way (a control character is written as
// an escape, which sorts elsewhere).
struct WrittenName {
  explicit WrittenName(std::string_view name) {
    AppendLuaQuoted(&quoted, name);
  }
  std::string_view inner() const {
    // Leaving out the closing quote matters for order: a space sorts before a quote mark, so with
    // quotes "d1 x" would come before "d1", while the inner text puts "d1" first. The view points
    // into quoted and lives no longer than this object.
    return std::string_view(quoted).substr(1, quoted.size() - 2);
  }
  bool operator<(const WrittenName& other) const {
    return inner() < other.inner();
  }
  std::string quoted;
};

// Holds the quoted key so that sorting and writing share one quoting. The entry is borrowed from
// the caller's vector, which must outlive it.
struct WrittenEntry {
  WrittenName key;
  const DiffEntry* entry;
};

void WriteEntry(std::string* out, const WrittenEntry& written) {
  const DiffEntry& entry = *written.entry;
  Indent(out, 2);
  out->push_back('[');
  out->append(written.key.quoted);
  out->append("] = {\n");
  WriteList(out, "[\"added\"]", entry.added);
  WriteList(out, "[\"changed\"]", entry.changed);
  // The name sits between changed and removed to keep the entry's fields in name order. Unlike the
  // lists, it is written even when empty.
  Indent(out, 3);
  out->append("[\"name\"] = ");
  AppendLuaQuoted(out, entry.name);
  out->append(",\n");
  WriteList(out, "[\"removed\"]", entry.removed);
  Indent(out, 2);
  out->append("},\n");
}

bool HasBindings(const DiffEntry& entry) {
  return !entry.added.empty() || !entry.changed.empty() ||
         !entry.removed.empty();
}

}  // namespace

std::string WriteProfile(const std::vector<DiffEntry>& entries,
                         const std::vector<ProfileBlock>& other_blocks) {
  std::vector<WrittenEntry> axes;
  std::vector<WrittenEntry> keys;
  // Only a size for reserve, so a low guess costs a reallocation and no text. An entry with a
  // 10-byte name and one binding with 100 bytes of raw filter brings it to 64 + 170 + 164 = 398.
  size_t estimate = 64;
  for (const DiffEntry& entry : entries) {
    // An entry whose three lists are all empty is dropped, name included.
    if (!HasBindings(entry)) continue;
    (entry.is_axis ? axes : keys).push_back({WrittenName(entry.key), &entry});
    estimate += 160 + entry.name.size();
    for (const auto* list : {&entry.added, &entry.changed, &entry.removed}) {
      for (const Binding& b : *list) {
        estimate += 64 + (b.filter_raw ? b.filter_raw->size() : 0) +
                    (b.filter ? 400 : 0);
      }
    }
  }
  auto by_key = [](const WrittenEntry& a, const WrittenEntry& b) {
    return a.key < b.key;
  };
  // Keys compare as text, so "d10" comes before "d2"; entries with equal keys keep the caller's
  // order.
  std::stable_sort(axes.begin(), axes.end(), by_key);
  std::stable_sort(keys.begin(), keys.end(), by_key);

  // The simulator writes the table's fields in name order; "axisDiffs" sorts
  // before "keyDiffs", and kept blocks such as "ffDiffs" fall between.
  struct Section {
    // Exactly one of the two pointers is set, and the writing loop picks its branch by block. The
    // entries pointer refers to the local axes or keys, so those vectors must stay in place until
    // the loop ends.
    WrittenName name;
    const std::vector<WrittenEntry>* entries = nullptr;
    const ProfileBlock* block = nullptr;
  };
  std::vector<Section> sections;
  if (!axes.empty()) {
    sections.push_back({WrittenName("axisDiffs"), &axes, nullptr});
  }
  if (!keys.empty()) {
    sections.push_back({WrittenName("keyDiffs"), &keys, nullptr});
  }
  for (const ProfileBlock& block : other_blocks) {
    // A kept block with a modelled name would put the same field in the table twice, so the
    // entries alone supply those two.
    if (IsModelledBlock(block.name)) continue;
    sections.push_back({WrittenName(block.name), nullptr, &block});
    estimate += block.name.size() + block.body.size() + 16;
  }
  std::stable_sort(
      sections.begin(), sections.end(),
      [](const Section& a, const Section& b) { return a.name < b.name; });

  std::string out;
  out.reserve(estimate);
  out.append("local diff = {\n");
  for (const Section& section : sections) {
    Indent(&out, 1);
    out.push_back('[');
    out.append(section.name.quoted);
    out.append("] = {");
    if (section.block) {
      out.append(section.block->body);
      out.append("},\n");
      continue;
    }
    out.push_back('\n');
    for (const WrittenEntry& entry : *section.entries) WriteEntry(&out, entry);
    Indent(&out, 1);
    out.append("},\n");
  }
  // FindDamage accepts a returned name only if an earlier statement mentions it, so this name must
  // match the one after "local" above.
  out.append("}\nreturn diff");
  return out;
}

}  // namespace stickwise
