// For tests: a stick profile of twelve commands in the simulator's layout
// (among the test fixtures) and the places where a copy of it can stop
// early, each with the line the copy then ends on and the entries whose
// tables closed before the cut.
#pragma once

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "data/profile_format.h"

namespace stickwise {

inline constexpr char kWholeStickFile[] =
    "Saitek Pro Flight X-56 Rhino Stick "
    "{0F1E2D3C-0000-1111-2222-333344445557}.diff.lua";

inline std::string WholeStickPath() {
  return std::string(STICKWISE_FIXTURES) + "/profiles/" + kWholeStickFile;
}

inline std::string WholeStickText() {
  std::ifstream file(WholeStickPath(), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

struct ProfileCut {
  const char* what;
  // The copy ends just after the first occurrence of this text.
  std::string_view after;
  int line;     // the line the copy ends on
  size_t keys;  // key entries read, the first ones of the whole profile
  size_t axes;  // axis entries read, likewise
};

inline const std::vector<ProfileCut>& ProfileCuts() {
  static const std::vector<ProfileCut> cuts = {
      {"after the opening brace", "local diff = {", 1, 0, 0},
      {"inside an axis filter's curvature table", "[1] = 0.1,", 8, 0, 0},
      {"between two axis entries, after the line break", "\"Pitch\",\n\t\t},\n",
       21, 0, 1},
      {"inside an entry's key", "[\"a2003cd", 42, 0, 2},
      {"after the axis block", "\"JOY_Z\",\n\t\t\t\t},\n\t\t\t},\n\t\t},\n\t},",
       58, 0, 4},
      {"on the backslash of an escaped quote", "\"Weapon release \\", 74, 1, 4},
      {"inside a name holding a brace", "\"pickle\\\" {ho", 74, 1, 4},
      {"inside a reformers table", "[1] = \"JOY_BTN5\",", 81, 2, 4},
      {"between two key entries, before the line break",
       "\"Display Management Switch - Down\",\n\t\t},", 97, 4, 4},
      {"inside a removed binding",
       "\"View Left\",\n\t\t\t[\"removed\"] = {\n\t\t\t\t[1] = {", 125, 7, 4},
      {"before the last brace",
       "\"JOY_BTN_POV1_L\",\n\t\t\t\t},\n\t\t\t},\n\t\t},\n\t},\n", 131, 8, 4},
      {"after the last brace, before the return", "\t},\n}\n", 132, 8, 4},
      {"inside the returned name", "return di", 132, 8, 4},
  };
  return cuts;
}

// The text of `whole` up to the end of the first `cut.after` in it; empty
// when `whole` does not hold it.
inline std::string CutText(const std::string& whole, const ProfileCut& cut) {
  size_t at = whole.find(cut.after);
  if (at == std::string::npos) return "";
  return whole.substr(0, at + cut.after.size());
}

// The entries of the whole profile that `cut` keeps, in reading order: its
// first `cut.keys` key entries and its first `cut.axes` axis entries.
inline std::vector<DiffEntry> EntriesBefore(const std::vector<DiffEntry>& whole,
                                            const ProfileCut& cut) {
  std::vector<DiffEntry> kept;
  size_t keys = 0;
  size_t axes = 0;
  for (const DiffEntry& entry : whole) {
    if (entry.is_axis ? axes++ < cut.axes : keys++ < cut.keys) {
      kept.push_back(entry);
    }
  }
  return kept;
}

}  // namespace stickwise
