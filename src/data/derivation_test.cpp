/*
 * Checks how key strings are derived from command lines and the numbers of their symbols, how
 * derived keys are graded against the keys that profiles write, and when they may fill commands
 * that have none. The tests climb from one line to a whole text, then to grading, and then to a
 * fixture that builds a module in memory and runs the full derivation on it. The last ones cover
 * the JSON report, the hand-checked seats and the numbers shared between modules. Sources here are
 * either in-memory texts or readers that fail, so the expected keys depend on the helpers below
 * agreeing on the same numbers.
 */
#include "data/derivation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data/command_loader.h"

namespace stickwise {
namespace {

// The reader captures its own copy of the message, so it does not depend on `path`, which is moved
// into the SourceFile. Tests compare the error with this exact text, path included.
SourceFile Failing(std::string path) {
  std::string message = path + ": No such file or directory";
  return SourceFile(std::move(path), [message]() -> Result<std::string> {
    return Error(message);
  });
}

// A profile the simulator might have written, with one entry per key.
std::string Profile(
    const std::vector<std::pair<std::string, std::string>>& keys_and_names) {
  // Keys and names go in unescaped, so a quote or a backslash in either would change the Lua
  // string around it. An empty list still gives a complete table with an empty keyDiffs.
  std::string text = "local diff = {\n\t[\"keyDiffs\"] = {\n";
  for (const auto& [key, name] : keys_and_names) {
    text += "\t\t[\"" + key +
            "\"] = {\n\t\t\t[\"added\"] = {\n\t\t\t\t[1] = "
            "{\n\t\t\t\t\t[\"key\"] = \"JOY_BTN1\",\n\t\t\t\t},\n\t\t\t},\n"
            "\t\t\t[\"name\"] = \"" +
            name + "\",\n\t\t},\n";
  }
  return text + "\t},\n}\nreturn diff";
}

// ---- Keys of single lines ---------------------------------------------------

CommandSymbols Symbols() {
  // Leaves out iCommandPlaneFire and iCommandPlaneCollective, which the cases below use to reach
  // the simulator's own table. Adding either here would turn their kTable provenance into
  // something else.
  CommandSymbols symbols;
  symbols.commands = {{"device_commands.B1", 3001}, {"hotas.Trim", 3002}};
  symbols.globals = {{"iCommandPlaneGear", 68},
                     {"iCommandPlanePitch", 2001},
                     {"iCommandPlaneTrimStop", 2017}};
  // Provenance is stored under the same full symbol as the number. B1 is the one counted symbol,
  // so a kCounted result shows that B1 took part in the key.
  symbols.provenance = {{"device_commands.B1", Provenance::kCounted},
                        {"hotas.Trim", Provenance::kStated},
                        {"iCommandPlaneGear", Provenance::kStated},
                        {"iCommandPlanePitch", Provenance::kStated},
                        {"iCommandPlaneTrimStop", Provenance::kStated}};
  return symbols;
}

// When `key` is nullptr the provenance is not compared, so its value in those rows has no meaning.
struct LineKeyCase {
  const char* line;
  const char* key;  // nullptr: no key
  Provenance provenance;
};

// A key command's key lists the numbers of down, pressed, up and the device, then the values for
// down, pressed and up, with "nil" for what the line omits. So down and up both 3001 on device 17
// with values 1.0 and 0.0 give "d3001pnilu3001cd17vd1vpnilvu0". An axis key holds only the action
// and the device, as in "a2001cdnil".
TEST(DeriveLineKeyTest, BuildsKeysFromTheNumbersOfTheSymbols) {
  DeviceNumbers devices = {{"UFC", 17}, {"HOTAS", 16}};
  // The rows fix the number format as well: 1.0 becomes 1, 1.0/11.0 keeps 14 significant digits
  // and -0 keeps its sign. They also separate two kinds of bad device: the unknown name
  // devices.NOPE prevents a key, while the malformed 23x counts as no device and leaves "cdnil".
  // An action without a number prevents a key even when the line has a usable down.
  const LineKeyCase cases[] = {
      {"{down = iCommandPlaneGear, name = _('Gear')},",
       "d68pnilunilcdnilvdnilvpnilvunil", Provenance::kStated},
      {"{action = iCommandPlanePitch, name = _('Pitch')},", "a2001cdnil",
       Provenance::kStated},
      {"{action = device_commands.B1, cockpit_device_id = devices.UFC, "
       "name = _('Knob')},",
       "a3001cd17", Provenance::kCounted},
      {"{down = device_commands.B1, up = device_commands.B1, "
       "cockpit_device_id = devices.UFC, value_down = 1.0, value_up = 0.0, "
       "name = _('Btn')},",
       "d3001pnilu3001cd17vd1vpnilvu0", Provenance::kCounted},
      {"{pressed = hotas.Trim, up = iCommandPlaneTrimStop, cockpit_device_id "
       "= devices.HOTAS, value_pressed = -0.1, name = _('Trim')},",
       "dnilp3002u2017cd16vdnilvp-0.1vunil", Provenance::kStated},
      // Values are computed and written as the simulator writes them.
      {"{down = iCommandPlaneGear, value_down = 1.0/11.0, value_up = -0, "
       "name = _('Fraction')},",
       "d68pnilunilcdnilvd0.090909090909091vpnilvu-0", Provenance::kStated},
      {"{down = iCommandPlaneGear, value_down = nil, value_up = (3 - 1) / 4, "
       "name = _('Nil')},",
       "d68pnilunilcdnilvdnilvpnilvu0.5", Provenance::kStated},
      // A value that cannot be computed gives no key rather than a wrong one.
      {"{down = iCommandPlaneGear, value_down = 1.2.3, name = _('Odd')},",
       nullptr, Provenance::kStated},
      {"{down = iCommandPlaneGear, value_down = step * 2, name = _('Var')},",
       nullptr, Provenance::kStated},
      // A global the symbols lack takes the simulator's own number; a key is
      // as sure as its least sure number.
      {"{down = iCommandPlaneFire, up = iCommandPlaneGear, name = _('Fire')},",
       "d84pnilu68cdnilvdnilvpnilvunil", Provenance::kTable},
      {"{down = iCommandPlaneFire, up = device_commands.B1, name = _('Mix')},",
       "d84pnilu3001cdnilvdnilvpnilvunil", Provenance::kCounted},
      {"{action = iCommandPlaneCollective, name = _('Collective')},",
       "a2087cdnil", Provenance::kTable},
      // value_down does not count as down: no word boundary before it.
      {"{value_down = 1, down = iCommandPlaneGear, name = _('Later')},",
       "d68pnilunilcdnilvd1vpnilvunil", Provenance::kStated},
      {"{down = iCommandPlaneGear, cockpit_device_id = devices.NOPE, "
       "name = _('Unknown device')},",
       nullptr, Provenance::kStated},
      {"{down = iCommandPlaneGear, up = iCommandMissing, name = _('U')},",
       nullptr, Provenance::kStated},
      {"{down = 3255, cockpit_device_id = 0, value_down = 1.0, name = "
       "_('Literal')},",
       nullptr, Provenance::kStated},
      // A device given by its number is that device.
      {"{pressed = hotas.Trim, cockpit_device_id = 23, value_pressed = -1.0, "
       "name = _('Compass course Decrease')},",
       "dnilp3002unilcd23vdnilvp-1vunil", Provenance::kStated},
      {"{down = hotas.Trim, cockpit_device_id = 23x, name = _('Not a "
       "number')},",
       "d3002pnilunilcdnilvdnilvpnilvunil", Provenance::kStated},
      {"{down = a.b.c, name = _('Dotted twice')},", nullptr,
       Provenance::kStated},
      {"{action = iCommandMissing, down = iCommandPlaneGear, name = _('A')},",
       nullptr, Provenance::kStated},
      {"{name = _('No symbols'), category = _('Systems')},", nullptr,
       Provenance::kStated},
  };
  for (const LineKeyCase& c : cases) {
    auto key = DeriveLineKey(c.line, Symbols(), devices);
    if (c.key == nullptr) {
      EXPECT_FALSE(key.has_value()) << c.line;
      continue;
    }
    // ASSERT rather than EXPECT, because the lines below dereference the key. A missing key
    // therefore ends the test and the remaining rows do not run.
    ASSERT_TRUE(key.has_value()) << c.line;
    EXPECT_EQ(key->key, c.key) << c.line;
    EXPECT_EQ(key->provenance, c.provenance) << c.line;
  }
}

TEST(DeriveKeysTest, TheFirstLineOfEachNameAndKindWins) {
  // As the command list keeps the first command of each name and kind: an
  // axis and a key command of one name keep a key each, and a later line
  // of the same name and kind does not replace the first.
  DerivedKeys derived = DeriveKeys(
      "  -- {down = iCommandPlaneGear, name = _('Commented')},\n"
      "{down = iCommandPlaneGear, name = _('Gear')},\n"
      "{down = iCommandPlaneGear, name = \"Double quoted\"},\n"
      "{down = iCommandPlaneGear, name = _('Pilot\\'s')},\n"
      "{action = iCommandPlanePitch, name = _('Gear')},\n"
      "{down = hotas.Trim, name = _('Gear')},\n"
      "{action = device_commands.B1, name = _('Gear')},\n"
      "{down = hotas.Trim, name = _('Hook')},\n"
      "{down = iCommandPlaneGear, name = _('Hook')},\n",
      Symbols(), {});
  // Four lines are named Gear, two of each kind. The axis key takes the place in `by_name`,
  // although the key command comes first in the text. The commented line and the name outside
  // _('...') give no entry, and the escaped quote in Pilot\'s is resolved.
  EXPECT_EQ(derived.by_name,
            (std::map<std::string, std::string>{
                {"Gear", "a2001cdnil"},
                {"Hook", "d3002pnilunilcdnilvdnilvpnilvunil"},
                {"Pilot's", "d68pnilunilcdnilvdnilvpnilvunil"}}));
  // Holds the key command's key only where an axis of the same name occupies `by_name`. Hook has
  // no axis, so it does not appear here.
  EXPECT_EQ(derived.keys_under_axes,
            (std::map<std::string, std::string>{
                {"Gear", "d68pnilunilcdnilvdnilvpnilvunil"}}));
  // The second argument of Find selects the axis key. The pointer is null when the name has no key
  // of that kind, as for Hook below, so it is checked before it is dereferenced.
  ASSERT_NE(derived.Find("Gear", false), nullptr);
  EXPECT_EQ(*derived.Find("Gear", false), "d68pnilunilcdnilvdnilvpnilvunil");
  EXPECT_EQ(*derived.Find("Gear", true), "a2001cdnil");
  EXPECT_EQ(derived.Find("Hook", true), nullptr);
  // The text does contain a line with the counted B1, but it is the second axis named Gear and is
  // dropped. Only keys that were kept count towards `all_stated`.
  EXPECT_TRUE(derived.all_stated);

  // Each written key is compared with the derived key of its own kind.
  DerivationCheck check =
      Compare({{"Gear", "d68pnilunilcdnilvdnilvpnilvunil"}}, derived);
  // The written key equals the one in `keys_under_axes`. Matching by name alone would compare it
  // with Gear's axis key a2001cdnil and report a disagreement.
  EXPECT_EQ(check.agreed, 1);
  EXPECT_EQ(check.disagreed, 0);
  // Two commands that share a name and differ only in `is_axis`, so each must receive the key of
  // its own kind.
  std::vector<Command> commands(2);
  commands[0].name = commands[1].name = "Gear";
  commands[1].is_axis = true;
  commands = ApplyDerivedKeys(commands, derived);
  EXPECT_EQ(commands[0].key, "d68pnilunilcdnilvdnilvpnilvunil");
  EXPECT_EQ(commands[1].key, "a2001cdnil");

  DerivedKeys mixed = DeriveKeys(
      "{down = iCommandPlaneGear, name = _('Gear')},\n"
      "{down = device_commands.B1, name = _('Btn')},\n",
      Symbols(), {});
  // One counted key is enough to clear the flag for the whole derivation, even though Gear's own
  // number is stated.
  EXPECT_FALSE(mixed.all_stated);
  EXPECT_EQ(mixed.provenance.at("Btn"), Provenance::kCounted);
  // An empty derivation is not vacuously "all stated". Otherwise a text that yields no keys could
  // be graded as proven.
  EXPECT_FALSE(DeriveKeys("", Symbols(), {}).all_stated);
  // The simulator's own numbers involve no counting.
  DerivedKeys tabled = DeriveKeys(
      "{down = iCommandPlaneGear, name = _('Gear')},\n"
      "{down = iCommandPlaneFire, name = _('Fire')},\n",
      Symbols(), {});
  EXPECT_TRUE(tabled.all_stated);
  EXPECT_EQ(tabled.provenance.at("Fire"), Provenance::kTable);
}

// ---- Grading
// -----------------------------------------------------------------

DerivedKeys Derived(int count, bool all_stated) {
  // Builds C1 to C`count` with the keys k1 to k`count`. These are plain tokens and not real keys,
  // since grading needs only to tell equal strings from different ones.
  DerivedKeys derived;
  for (int i = 1; i <= count; ++i) {
    derived.by_name["C" + std::to_string(i)] = "k" + std::to_string(i);
    derived.provenance["C" + std::to_string(i)] =
        all_stated ? Provenance::kStated : Provenance::kCounted;
  }
  // Follows DeriveKeys, where a derivation without keys is not all stated.
  derived.all_stated = all_stated && count > 0;
  return derived;
}

// Written keys for C1..C`agree` (equal) and C`agree+1`.. (different).
std::map<std::string, std::string> Written(int agree, int disagree,
                                           int first = 1) {
  // `first` shifts the whole range, so several files can cover different commands: Written(12, 0,
  // 9) holds C9 to C20. The commands that differ follow directly after those that agree.
  std::map<std::string, std::string> written;
  for (int i = first; i < first + agree; ++i) {
    written["C" + std::to_string(i)] = "k" + std::to_string(i);
  }
  for (int i = first + agree; i < first + agree + disagree; ++i) {
    written["C" + std::to_string(i)] = "other";
  }
  // A name the derivation lacks. It must not enter the overlap, so each result also tests that
  // such names are ignored.
  written["Not derived"] = "x";
  return written;
}

// The rows show the order of the rules. A single disagreement rejects, whether there are ten
// agreements or every number is stated. Without one, stated numbers are proven even with no
// overlap at all, and counted numbers need as many agreements as the threshold asks for.
TEST(CompareTest, GradesOverlapAgreementAndProvenance) {
  struct Case {
    int agree, disagree;
    bool all_stated;
    // The number of agreeing keys that counted numbers need: 9 against 10 stays unverified, while
    // 3 against 3 is enough.
    int threshold;
    Verdict verdict;
    bool safe;
  } cases[] = {
      {10, 0, false, 10, Verdict::kTrusted, true},
      {9, 0, false, 10, Verdict::kUnverified, false},
      {3, 0, false, 3, Verdict::kTrusted, true},
      {10, 1, false, 10, Verdict::kRejected, false},
      {0, 0, true, 10, Verdict::kProven, true},
      {2, 1, true, 10, Verdict::kRejected, false},
      {0, 0, false, 10, Verdict::kUnverified, false},
  };
  for (const Case& c : cases) {
    DerivationCheck check = Compare(Written(c.agree, c.disagree),
                                    Derived(20, c.all_stated), c.threshold);
    // Exactly the sum of both counts, because the extra name "Not derived" has nothing to be
    // compared with.
    EXPECT_EQ(check.overlap, c.agree + c.disagree);
    EXPECT_EQ(check.agreed, c.agree);
    EXPECT_EQ(check.disagreed, c.disagree);
    EXPECT_EQ(check.verdict, c.verdict) << c.agree << "/" << c.disagree;
    EXPECT_EQ(check.safe, c.safe) << c.agree << "/" << c.disagree;
  }
}

TEST(BestFileTest, TakesTheLargestCleanFileOfAtLeastEight) {
  DerivedKeys derived = Derived(30, false);
  // No file qualifies: seven keys are one short of the minimum, the file of 21 has a disagreement,
  // and the last one is empty.
  EXPECT_FALSE(BestFile({Written(7, 0), Written(20, 1), {}}, derived));
  // The fourth file is the largest with 26 keys, but its one disagreement rules it out. Of the
  // clean ones, two tie at twelve keys and beat the file of eight; the checks hold whichever of
  // the two is returned.
  auto best = BestFile(
      {Written(8, 0), Written(12, 0, 9), Written(12, 0, 15), Written(25, 1)},
      derived);
  ASSERT_TRUE(best.has_value());
  EXPECT_EQ(best->overlap, 12);
  EXPECT_EQ(best->verdict, Verdict::kTrusted);
  EXPECT_TRUE(best->safe);
  // Eight agreeing keys would already qualify the file, yet stated numbers give the stronger
  // verdict kProven.
  auto proven = BestFile({Written(8, 0)}, Derived(30, true));
  ASSERT_TRUE(proven.has_value());
  EXPECT_EQ(proven->verdict, Verdict::kProven);
}

TEST(ApplyDerivedKeysTest, FillsOnlyKeylessCommandsOfTheRightKind) {
  // Roll is a key command whose only derived key is an axis key, and Stocked already has a stock
  // key that differs from the derived one. Both must come out unchanged.
  std::vector<Command> commands = {
      {"Gear", {"Systems"}, std::nullopt, KeySource::kNone, false},
      {"Pitch", {"Flight"}, std::nullopt, KeySource::kNone, true},
      {"Roll", {"Flight"}, std::nullopt, KeySource::kNone, false},
      {"Stocked",
       {"Systems"},
       "d1pnilunilcdnilvdnilvpnilvunil",
       KeySource::kStock,
       false},
  };
  DerivedKeys derived;
  derived.by_name = {{"Gear", "d68pnilunilcdnilvdnilvpnilvunil"},
                     {"Pitch", "a2001cdnil"},
                     {"Roll", "a2002cdnil"},
                     {"Stocked", "d2pnilunilcdnilvdnilvpnilvunil"}};
  // The call gets no verdict and fills keys whatever the grading said, so a caller has to decide
  // beforehand whether the derivation may be used.
  std::vector<Command> out = ApplyDerivedKeys(commands, derived);
  EXPECT_EQ(out[0].key, "d68pnilunilcdnilvdnilvpnilvunil");
  EXPECT_EQ(out[0].key_source, KeySource::kDerived);
  EXPECT_EQ(out[1].key, "a2001cdnil");
  EXPECT_EQ(out[2].key, std::nullopt);  // an axis key for a key command
  EXPECT_EQ(out[3].key, "d1pnilunilcdnilvdnilvpnilvunil");
  EXPECT_EQ(out[3].key_source, KeySource::kStock);
}

// ---- Derive and check
// --------------------------------------------------------

// A module whose twelve commands C1..C12 press device_commands.B1..B12 of
// device D (number 5). `stated` writes every number; otherwise they are
// counted.
class DeriveAndCheckTest : public ::testing::Test {
 protected:
  // Both forms number B`i` as 3000 + i. The stated form writes the sum out, and in the counted
  // form the first counter() yields 3001 because `count` starts at start_command. KeyOf relies on
  // this, so the two must change together.
  static std::string Defs(bool stated) {
    std::string text =
        "start_command = 3000\ncount = start_command\n"
        "device_commands = {\n";
    for (int i = 1; i <= 12; ++i) {
      text += "\tB" + std::to_string(i) +
              (stated ? " = start_command + " + std::to_string(i) + ";\n"
                      : " = counter();\n");
    }
    return text + "}\n";
  }
  // The lines are in the order C1 to C12, so tests can use commands[i - 1] for C`i`.
  static std::string Combined() {
    std::string text;
    for (int i = 1; i <= 12; ++i) {
      text += "{down = device_commands.B" + std::to_string(i) +
              ", cockpit_device_id = devices.D, value_down = 1, name = _('C" +
              std::to_string(i) + "')},\n";
    }
    return text;
  }
  // The key that Combined's line for C`i` must give with the numbers from Defs: C1 becomes
  // "d3001pnilunilcd5vd1vpnilvunil". A change to the device number or to value_down has to be
  // repeated here.
  static std::string KeyOf(int i) {
    return "d" + std::to_string(3000 + i) + "pnilunilcd5vd1vpnilvunil";
  }
  // Profile entries for commands first..last, with wrong keys for `wrong`.
  static std::string ProfileOf(int first, int last,
                               std::vector<int> wrong = {}) {
    // The wrong key uses down number 1, which belongs to none of the twelve commands. It therefore
    // contradicts the derivation without claiming another command's key.
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = first; i <= last; ++i) {
      bool bad = std::find(wrong.begin(), wrong.end(), i) != wrong.end();
      entries.emplace_back(bad ? "d1pnilunilcd5vd1vpnilvunil" : KeyOf(i),
                           "C" + std::to_string(i));
    }
    return Profile(entries);
  }

  // `seats` maps each seat id to the texts of its stock profiles, in the order in which they are
  // listed. Each seat gets the same command lines, so a profile of one seat can confirm keys
  // derived for another.
  ModuleEntry Module(std::string id, bool stated,
                     std::map<std::string, std::vector<std::string>> seats) {
    ModuleEntry module;
    module.id = std::move(id);
    module.command_defs =
        SourceFile::InMemory("M/Cockpit/command_defs.lua", Defs(stated));
    module.devices =
        SourceFile::InMemory("M/Cockpit/devices.lua", "devices[\"D\"] = 5\n");
    for (const auto& [seat_id, profiles] : seats) {
      SeatEntry seat;
      seat.seat = seat_id;
      seat.default_lua = SourceFile::InMemory(
          "M/Input/" + seat_id + "/joystick/default.lua", Combined());
      for (size_t i = 0; i < profiles.size(); ++i) {
        seat.stock_profiles.push_back(
            SourceFile::InMemory("M/Input/" + seat_id + "/joystick/P" +
                                     std::to_string(i) + ".diff.lua",
                                 profiles[i]));
      }
      module.seats[seat_id] = std::move(seat);
    }
    return module;
  }

  // Runs the derivation for `seat_id` as the loader does.
  Result<CheckedCommands> Run(const ModuleEntry& module,
                              const std::string& seat_id,
                              const SharedCommandNumbers& shared = {}) {
    // `texts` owns the profile contents and `views` points into it, so `texts` must stay unchanged
    // for as long as the views are used.
    std::vector<std::string> texts;
    for (const SourceFile& f : module.seats.at(seat_id).stock_profiles) {
      // Reads without checking for an error, so the profiles of the seat under test must be
      // readable. A test of a failing profile has to place it in another seat.
      texts.push_back(*f.text());
    }
    std::vector<std::string_view> views(texts.begin(), texts.end());
    KeyIndex index = BuildKeyIndex(views);
    // Stock keys are applied first, which leaves the derivation only the commands that still lack
    // one.
    std::vector<Command> commands =
        ApplyStockKeys(ParseCommandLines(Combined()), index);
    // Passes Combined() and not the seat's own default_lua. A test that replaces default_lua has
    // to call LoadSeat, or DeriveAndCheck itself, for the change to have an effect.
    return DeriveAndCheck(module, seat_id, Combined(), index, texts, shared,
                          commands);
  }

  // Counts the commands whose key came from the derivation; stock keys do not count. Inside the
  // fixture this name hides the free function Derived(int, bool).
  static int Derived(const CheckedCommands& checked) {
    int n = 0;
    for (const Command& c : checked.commands) {
      n += c.key_source == KeySource::kDerived ? 1 : 0;
    }
    return n;
  }
};

// With no profile there is no overlap, so the verdict rests on the stated numbers alone and all
// twelve commands are filled.
TEST_F(DeriveAndCheckTest, StatedNumbersAreProvenWithoutAnyProfile) {
  auto checked = Run(Module("M", true, {{"S", {}}}), "S");
  ASSERT_TRUE(checked.ok()) << checked.error();
  EXPECT_EQ(checked->report.state, DerivationReport::State::kChecked);
  EXPECT_EQ(checked->report.check.verdict, Verdict::kProven);
  EXPECT_TRUE(checked->report.check.safe);
  EXPECT_EQ(Derived(*checked), 12);
  EXPECT_EQ(checked->commands[0].key, KeyOf(1));
}

TEST_F(DeriveAndCheckTest, TenAgreeingCountedKeysAreTrusted) {
  // Ten agreeing keys just reach the default threshold. Nine would be too few unless a single
  // clean file held at least eight of them.
  auto checked = Run(Module("M", false, {{"S", {ProfileOf(1, 10)}}}), "S");
  ASSERT_TRUE(checked.ok());
  EXPECT_EQ(checked->report.check.verdict, Verdict::kTrusted);
  EXPECT_EQ(checked->report.check.overlap, 10);
  EXPECT_EQ(Derived(*checked), 2);  // C11 and C12; the rest are stock
  EXPECT_EQ(checked->commands[11].key, KeyOf(12));
}

// Stock profiles of different ages: the first one listed was written for
// an older version of the module, so some of its keys now name other
// commands.
TEST_F(DeriveAndCheckTest, StaleProfilesNeverOverrideProvenOrFreshKeys) {
  // A key with a bare down number, without device or values. It cannot equal any KeyOf result,
  // since those carry device 5.
  auto key = [](int down) {
    return "d" + std::to_string(down) + "pnilunilcdnilvdnilvpnilvunil";
  };
  // The entries are appended after the profile's closing `return diff`, or stand alone when
  // `profile` is empty. They are found by the form of the entry and not by its place inside the
  // keyDiffs table.
  auto extra = [&](std::vector<std::pair<std::string, std::string>> more,
                   std::string profile) {
    std::string entries;
    for (const auto& [k, name] : more) {
      entries += "[\"" + k + "\"] = { [\"name\"] = \"" + name + "\" },\n";
    }
    return profile + "\n" + entries;
  };
  // The first profile gives C1 the key KeyOf(4) where the derivation says KeyOf(1), which makes it
  // stale. The second agrees on nine keys, enough for a clean file of at least eight. Vote then
  // has one fresh profile for 2000 and two for 3000, so 3000 wins and the stale 1000 is not
  // considered.
  ModuleEntry module = Module(
      "M", false,
      {{"S",
        {// stale: C1 takes C4's key, and "Taken" takes C5's
         extra({{KeyOf(4), "C1"},
                {key(900), "Old only"},
                {KeyOf(5), "Taken"},
                {key(1000), "Vote"}},
               ""),
         // clean, and large enough to prove the derivation
         extra({{key(2000), "Vote"}}, ProfileOf(1, 9)),
         Profile({{key(3000), "Vote"}}), Profile({{key(3000), "Vote"}})}}});
  // Adds three commands whose globals command_defs.lua does not number, so what they get shows how
  // the profiles' keys are chosen.
  module.seats["S"].default_lua =
      SourceFile::InMemory("M/Input/S/joystick/default.lua",
                           Combined() +
                               "{down = iCommandOld, name = _('Old only')},\n"
                               "{down = iCommandTaken, name = _('Taken')},\n"
                               "{down = iCommandVote, name = _('Vote')},\n");
  // Goes through LoadSeat because the choice between stale and fresh profiles takes place there,
  // and because it reads the replaced default_lua.
  auto loaded = LoadSeat(module, "S");
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  std::map<std::string, std::pair<std::optional<std::string>, KeySource>> got;
  for (const Command& c : loaded->commands) {
    got[c.name] = {c.key, c.key_source};
  }
  const struct {
    const char* name;
    std::optional<std::string> key;
    KeySource source;
  } expected[] = {
      {"C1", KeyOf(1), KeySource::kStock},        // the fresh profile's
      {"C10", KeyOf(10), KeySource::kDerived},    // proven by the clean file
      {"Old only", key(900), KeySource::kStock},  // only the stale one has it
      {"Taken", std::nullopt, KeySource::kNone},  // C5 holds that key
      {"Vote", key(3000), KeySource::kStock},     // most fresh profiles
  };
  for (const auto& e : expected) {
    EXPECT_EQ(got[e.name].first, e.key) << e.name;
    EXPECT_EQ(got[e.name].second, e.source) << e.name;
  }
  // C5 keeps its key although the stale profile assigns it to Taken. One key must not end up on
  // two commands.
  EXPECT_EQ(got["C5"].first, KeyOf(5));
  EXPECT_TRUE(loaded->derivation.check.safe);
  // The stale profile's key for C1 does not count against the derivation once the clean file has
  // proven it.
  EXPECT_EQ(loaded->derivation.check.disagreed, 0);
}

TEST(ChooseStockKeysTest, WithoutAProvenDerivationNoProfileIsStale) {
  // X has one profile for d1 and two for d2, and only the third profile also has an axis named X.
  // The axis key must survive next to the key that wins, because the two kinds are chosen
  // separately.
  KeyIndex first, second, third;
  first.keys = {{"X", "d1pnilunilcdnilvdnilvpnilvunil"}};
  second.keys = {{"X", "d2pnilunilcdnilvdnilvpnilvunil"}};
  third.keys = {{"X", "d2pnilunilcdnilvdnilvpnilvunil"}};
  third.axes = {{"X", "a5cdnil"}};
  StockChoice two_to_one = ChooseStockKeys({first, second, third}, nullptr);
  EXPECT_THAT(two_to_one.stale, ::testing::ElementsAre(false, false, false));
  EXPECT_EQ(two_to_one.fresh.keys.at("X"), "d2pnilunilcdnilvdnilvpnilvunil");
  EXPECT_EQ(two_to_one.fresh.axes.at("X"), "a5cdnil");
  EXPECT_TRUE(two_to_one.stale_keys.keys.empty());
  // With one profile for each key, the one listed first decides.
  StockChoice tie = ChooseStockKeys({first, second}, nullptr);
  EXPECT_EQ(tie.fresh.keys.at("X"), "d1pnilunilcdnilvdnilvpnilvunil");
}

TEST_F(DeriveAndCheckTest, StatedKeysAreUsedWhenCountedOnesCannotBe) {
  // C1..C12 are counted and unproven; the module's own stated global is
  // exact all the same, unless a stock key contradicts the derivation.
  ModuleEntry module = Module("M", false, {{"S", {}}});
  // The file writes PlaneGear without the iCommand prefix, and the command line below uses the
  // full symbol. The number 68 is found only if the two are matched.
  module.command_defs =
      SourceFile::InMemory("M/Cockpit/command_defs.lua",
                           Defs(false) + "Keys = {\n\tPlaneGear = 68,\n}\n");
  module.seats["S"].default_lua = SourceFile::InMemory(
      "M/Input/S/joystick/default.lua",
      Combined() + "{down = iCommandPlaneGear, name = _('Gear')},\n");
  auto loaded = LoadSeat(module, "S");
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded->derivation.check.verdict, Verdict::kUnverified);
  // Gear is the last command line and C1 the first. So back() shows a stated key being used while
  // front() shows a counted one being held back under the same verdict.
  EXPECT_EQ(loaded->commands.back().key, "d68pnilunilcdnilvdnilvpnilvunil");
  EXPECT_EQ(loaded->commands.front().key, std::nullopt);

  // A single wrong key for C1 contradicts the derivation. From then on Gear loses its key too,
  // although its own number is stated.
  module.seats["S"].stock_profiles.push_back(SourceFile::InMemory(
      "M/Input/S/joystick/P.diff.lua", ProfileOf(1, 1, {1})));
  auto contradicted = LoadSeat(module, "S");
  ASSERT_TRUE(contradicted.ok());
  EXPECT_EQ(contradicted->derivation.check.verdict, Verdict::kRejected);
  EXPECT_EQ(contradicted->commands.back().key, std::nullopt);
}

TEST_F(DeriveAndCheckTest, NineAgreeingKeysInSmallFilesAreNotUsed) {
  // Five and four keys agree. The total of nine misses the threshold of ten, and neither file
  // alone reaches the eight that BestFile asks for.
  auto checked =
      Run(Module("M", false, {{"S", {ProfileOf(1, 5), ProfileOf(6, 9)}}}), "S");
  ASSERT_TRUE(checked.ok());
  EXPECT_EQ(checked->report.check.verdict, Verdict::kUnverified);
  EXPECT_FALSE(checked->report.check.safe);
  EXPECT_EQ(Derived(*checked), 0);
  // Still reported, for a profile of the user's to confirm later.
  EXPECT_EQ(checked->report.derived.by_name.size(), 12u);
}

TEST_F(DeriveAndCheckTest, OneCleanFileOfEightOutweighsADisagreement) {
  // The first file disagrees on C2, but the second holds C4 to C11, eight keys without a
  // contradiction. The overlap reported is that file's 8 and not the 11 of both files together.
  auto checked =
      Run(Module("M", false, {{"S", {ProfileOf(1, 3, {2}), ProfileOf(4, 11)}}}),
          "S");
  ASSERT_TRUE(checked.ok());
  EXPECT_EQ(checked->report.check.verdict, Verdict::kTrusted);
  EXPECT_EQ(checked->report.check.overlap, 8);
  EXPECT_TRUE(checked->report.check.safe);
  EXPECT_EQ(Derived(*checked), 1);  // C12
  // The stock key stays even where the derived one differs.
  EXPECT_EQ(checked->commands[1].key, "d1pnilunilcd5vd1vpnilvunil");
  EXPECT_EQ(checked->commands[1].key_source, KeySource::kStock);

  // Nine of these ten keys agree, but the wrong one is in the same file. No clean file remains to
  // outweigh it, so the derivation is rejected.
  auto rejected =
      Run(Module("M", false, {{"S", {ProfileOf(1, 10, {2})}}}), "S");
  ASSERT_TRUE(rejected.ok());
  EXPECT_EQ(rejected->report.check.verdict, Verdict::kRejected);
  EXPECT_EQ(Derived(*rejected), 0);
}

TEST_F(DeriveAndCheckTest, AnotherSeatsProfileCanVouchForTheKeys) {
  // Seat A has no profile of its own. Seat B's nine keys are fewer than ten, but they form one
  // clean file of at least eight, which is enough to fill all twelve commands of seat A.
  ModuleEntry module =
      Module("M", false, {{"A", {}}, {"B", {ProfileOf(1, 9)}}});
  auto checked = Run(module, "A");
  ASSERT_TRUE(checked.ok());
  EXPECT_EQ(checked->report.check.overlap, 9);
  EXPECT_EQ(checked->report.check.verdict, Verdict::kTrusted);
  EXPECT_EQ(Derived(*checked), 12);
}

TEST_F(DeriveAndCheckTest, ValidatedSeatsGetKeysOnlyWithoutContraryEvidence) {
  // This module and seat are listed in ValidatedDerivations. The verdict stays kUnverified because
  // no profile confirms anything, and only `safe` becomes true, so callers have to look at `safe`
  // and not at the verdict.
  auto vouched = Run(Module("F-4E", false, {{"F-4E-Pilot", {}}}), "F-4E-Pilot");
  ASSERT_TRUE(vouched.ok());
  EXPECT_EQ(vouched->report.check.verdict, Verdict::kUnverified);
  EXPECT_TRUE(vouched->report.check.safe);
  EXPECT_EQ(Derived(*vouched), 12);

  // The listing is per seat: another seat of the same module gains nothing from it.
  auto other_seat =
      Run(Module("F-4E", false, {{"F-4E-Gunner", {}}}), "F-4E-Gunner");
  ASSERT_TRUE(other_seat.ok());
  EXPECT_EQ(Derived(*other_seat), 0);

  // A contradicting stock key outweighs the listing, so the hand check cannot bring back a
  // rejected derivation.
  auto contrary =
      Run(Module("F-4E", false, {{"F-4E-Pilot", {ProfileOf(1, 3, {1})}}}),
          "F-4E-Pilot");
  ASSERT_TRUE(contrary.ok());
  EXPECT_EQ(contrary->report.check.verdict, Verdict::kRejected);
  EXPECT_FALSE(contrary->report.check.safe);
  EXPECT_EQ(Derived(*contrary), 0);
}

TEST_F(DeriveAndCheckTest, SharedNumbersResolveGlobalsTheModuleLacks) {
  ModuleEntry module = Module("M", true, {{"S", {}}});
  module.seats["S"].default_lua =
      SourceFile::InMemory("M/Input/S/joystick/default.lua",
                           "{down = iCommandTalk, name = _('Talk')},\n");
  std::vector<std::string> none;
  // Calls DeriveAndCheck directly because Run would pass Combined()'s lines. There are no stock
  // keys, and 9 comes from the shared numbers alone; the kProven verdict shows that a shared
  // number counts as stated.
  auto checked =
      DeriveAndCheck(module, "S", *module.seats["S"].default_lua->text(), {},
                     none, {{"iCommandTalk", 9}},
                     ParseCommandLines("{down = iCommandTalk, name = "
                                       "_('Talk')},"));
  ASSERT_TRUE(checked.ok());
  EXPECT_EQ(checked->commands[0].key, "d9pnilunilcdnilvdnilvpnilvunil");
  EXPECT_EQ(checked->report.check.verdict, Verdict::kProven);
}

// Deriving for seat A also reads the profiles of seat B, since they may confirm or contradict the
// keys. A read error there fails the whole result instead of being taken for missing evidence.
TEST_F(DeriveAndCheckTest, ReadFailuresFailTheDerivation) {
  ModuleEntry module = Module("M", false, {{"A", {}}, {"B", {}}});
  module.seats["B"].stock_profiles.push_back(Failing("M/B/x.diff.lua"));
  auto other = Run(module, "A");
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.error(), "M/B/x.diff.lua: No such file or directory");

  // Seat B's profile still fails as well, so the error reported here shows that command_defs.lua
  // is read before the profiles of other seats.
  module.command_defs = Failing("M/Cockpit/command_defs.lua");
  auto defs = Run(module, "A");
  ASSERT_FALSE(defs.ok());
  EXPECT_EQ(defs.error(),
            "M/Cockpit/command_defs.lua: No such file or directory");
}

TEST(DerivationReportTest, JsonNamesTheStateCheckAndKeys) {
  // A report in its initial state writes its state and nothing else; the check and the derived
  // keys appear once the state is kChecked.
  EXPECT_EQ(DerivationReport{}.ToJson().dump(), R"({"state":"no-symbols"})");
  DerivationReport report;
  report.state = DerivationReport::State::kChecked;
  // The values are overlap, agreed, disagreed, verdict and safe, in that order, and the JSON below
  // repeats them by name.
  report.check = {10, 10, 0, Verdict::kTrusted, true};
  report.derived.by_name = {{"Gear", "d68pnilunilcdnilvdnilvpnilvunil"}};
  // Fire is added after Gear but is printed first, because the map sorts by name. The output
  // therefore does not depend on the order of insertion.
  report.derived.by_name["Fire"] = "d84pnilunilcdnilvdnilvpnilvunil";
  report.derived.provenance = {{"Gear", Provenance::kCounted},
                               {"Fire", Provenance::kTable}};
  EXPECT_EQ(report.ToJson().dump(),
            R"({"state":"checked","check":{"overlap":10,"agreed":10,)"
            R"("disagreed":0,"verdict":"TRUSTED","safe":true},"derived":)"
            R"({"byName":{"Fire":"d84pnilunilcdnilvdnilvpnilvunil",)"
            R"("Gear":"d68pnilunilcdnilvdnilvpnilvunil"},)"
            R"("provenance":{"Fire":"table","Gear":"counted"},)"
            R"("allStated":false}})");
}

TEST(ValidatedDerivationsTest, ListsTheHandCheckedSeats) {
  const auto& rows = ValidatedDerivations();
  // The size is asserted before the rows are indexed. The fixture's test of validated seats relies
  // on the first row, so removing or renaming it breaks both tests.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].module_id, "F-4E");
  EXPECT_EQ(rows[0].seat_id, "F-4E-Pilot");
  EXPECT_EQ(rows[0].agreed, 20);
  EXPECT_EQ(rows[1].seat_id, "F-4E-WSO");
  EXPECT_EQ(rows[1].agreed, 5);
  for (const auto& row : rows) {
    EXPECT_EQ(row.disagreed, 0);
    EXPECT_EQ(row.checked_on, "2026-08-10");
    EXPECT_FALSE(row.evidence.empty());
  }
}

// ---- Shared command numbers
// --------------------------------------------------

ModuleEntry WithDefs(std::string id, std::optional<std::string> defs) {
  // With nullopt the module has no command_defs at all, which is not the same as an empty file.
  // The path uses module.id because `id` has already been moved from.
  ModuleEntry module;
  module.id = std::move(id);
  if (defs) {
    module.command_defs =
        SourceFile::InMemory(module.id + "/Cockpit/command_defs.lua", *defs);
  }
  return module;
}

// PlaneGear is 68 in both modules and is kept, while PlaneFire is 84 in one and 85 in the other
// and is dropped. OnlyB needs no second module to confirm it, and the module without definitions
// has no say. The result uses the full symbols with the iCommand prefix.
TEST(SharedCommandNumbersTest, KeepsSymbolsEveryModuleNumbersAlike) {
  auto shared = CollectSharedCommandNumbers(
      {WithDefs("A", "Keys = {\n PlaneGear = 68,\n PlaneFire = 84,\n}\n"),
       WithDefs("B", "PlaneGear = 68,\nPlaneFire = 85,\nOnlyB = 7;\n"),
       WithDefs("C", std::nullopt)});
  ASSERT_TRUE(shared.ok());
  EXPECT_EQ(*shared, (SharedCommandNumbers{{"iCommandOnlyB", 7},
                                           {"iCommandPlaneGear", 68}}));
}

// The first module reads well, but its numbers are not returned. A partial result could keep a
// symbol that the unreadable module numbers differently.
TEST(SharedCommandNumbersTest, AFailedReadFailsTheCollection) {
  ModuleEntry broken;
  broken.id = "X";
  broken.command_defs = Failing("X/Cockpit/command_defs.lua");
  auto shared =
      CollectSharedCommandNumbers({WithDefs("A", "PlaneGear = 68,\n"), broken});
  ASSERT_FALSE(shared.ok());
  EXPECT_EQ(shared.error(),
            "X/Cockpit/command_defs.lua: No such file or directory");
}

}  // namespace
}  // namespace stickwise
