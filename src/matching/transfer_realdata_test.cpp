// Copies the F-16C's stock X-56 stick and throttle layouts onto the FA-18C
// of the real installation copy kept beside the project, and the result back
// onto the F-16C, with the built-in command map.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "base/install_files.h"
#include "data/catalogue.h"
#include "data/command_loader.h"
#include "data/derivation.h"
#include "data/profile_format.h"
#include "matching/command_map.h"
#include "matching/matcher.h"
#include "matching/pairings.h"
#include "matching/transfer.h"

namespace stickwise {
namespace {

namespace fs = std::filesystem;

const fs::path kInstall =
    fs::path(STICKWISE_REALDATA) / "Variosss__DCS-Datamine";
// Whether this folder exists decides if the suite loads anything and if its tests run.
const fs::path kViperProfiles =
    kInstall / "Mods/aircraft/F-16C/Input/F-16C/joystick";

// SetUpTestSuite fills seats_ once for the suite, SetUp decides whether a test can run, and Check
// holds the expectations shared by both transfer directions.
class RealTransferTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::error_code ec;
    // Returns without a failure when the files are absent; SetUp repeats the check and reports the
    // skip.
    if (!fs::is_directory(kViperProfiles, ec)) return;
    auto scanned = ScanInstallation(kInstall.string(), nullptr);
    ASSERT_TRUE(scanned.ok());
    Catalogue catalogue = BuildCatalogue(*scanned);
    auto numbers = CollectSharedCommandNumbers(catalogue.modules);
    for (const char* id : {"F-16C", "FA-18C"}) {
      const ModuleEntry* module = catalogue.Find(id);
      ASSERT_NE(module, nullptr) << id;
      // If the shared numbers could not be collected, the seat is loaded with an empty set instead
      // of ending the setup.
      auto seat = LoadSeat(*module, id, catalogue.shared,
                           numbers.ok() ? *numbers : SharedCommandNumbers{});
      ASSERT_TRUE(seat.ok()) << id;
      seats_->emplace(id, std::move(seat->commands));
    }
  }

  void SetUp() override {
    std::error_code ec;
    if (!fs::is_directory(kViperProfiles, ec)) {
      GTEST_SKIP() << "real files not found at " << kInstall
                   << " (they are kept outside the repository)";
    }
    // Both lists must be present, because Seat uses at(), which throws for a missing id.
    ASSERT_EQ(seats_->size(), 2u);
  }

  static const std::vector<Command>& Seat(const std::string& id) {
    return seats_->at(id);
  }

  // The properties every transfer must have, and its summary printed for
  // the record.
  static void Check(const std::string& label, const TransferStart& start,
                    const std::vector<Command>& target) {
    // The message is evaluated only when the assertion fails, which is exactly when status has a
    // value to dereference.
    ASSERT_FALSE(start.status) << *start.status;
    // Built from empty pairings and a FakeClock, like the transfers under test, so the links
    // expected here are the ones StartTransfer worked with.
    LinkedNameMap linked =
        BuildLinkedNameMap(EffectiveCommandMap(CommandMap{}, FakeClock()));
    // True only when both names carry a direction and the two differ; a name without one never
    // counts as opposite.
    auto opposite = [](const std::string& a, const std::string& b) {
      auto da = DirectionOf(NormalizeName(a));
      auto db = DirectionOf(NormalizeName(b));
      return da && db && *da != *db;
    };
    for (const TransferProposal& p : start.proposals) {
      std::vector<const CommandMatch*> all;
      if (p.match) all.push_back(&*p.match);
      for (const CommandMatch& alternative : p.alternatives) {
        all.push_back(&alternative);
      }
      for (const CommandMatch* m : all) {
        // A linked match is exempt, because its pair comes from the command map and not from
        // comparing the names.
        if (m->confidence == Confidence::kLinked) continue;
        EXPECT_FALSE(opposite(p.source_name, m->command.name))
            << label << ": " << p.source_name << " → " << m->command.name;
      }
      // A source the map links to a keyed command of the target, of its
      // kind, gets a linked command.
      auto set = linked.find(p.source_name);
      if (set == linked.end()) continue;
      // A link can be demanded only if the target has a command that can take it: one with a key,
      // of the same kind, and named in the source's linked set. Otherwise the proposal may have
      // another match or none.
      bool target_has_link = false;
      for (const Command& c : target) {
        if (c.key && c.is_axis == p.is_axis && set->second.count(c.name)) {
          target_has_link = true;
        }
      }
      if (!target_has_link) continue;
      ASSERT_TRUE(p.match) << label << ": " << p.source_name;
      EXPECT_EQ(p.match->confidence, Confidence::kLinked)
          << label << ": " << p.source_name << " → " << p.match->command.name;
      EXPECT_TRUE(set->second.count(p.match->command.name))
          << label << ": " << p.source_name << " → " << p.match->command.name;
    }
    TransferSummary s = SummariseTransfer(start.proposals);
    // Linked matches are counted only in total, so they are what remains: 4 proposals with 1 exact
    // and 1 unmatched leave 2 linked.
    int linked_count =
        s.total - s.exact - s.conceptual - s.similar - s.unmatched;
    std::cout << "[ summary  ] " << label << ": " << s.total << " proposals, "
              << linked_count << " linked, " << s.exact << " exact, "
              << s.conceptual << " concept, " << s.similar << " similar, "
              << s.unmatched << " unmatched\n";
  }

  // Held by pointer and never deleted, so no destructor runs for the map at exit.
  static std::map<std::string, std::vector<Command>>* seats_;
};

std::map<std::string, std::vector<Command>>* RealTransferTest::seats_ =
    new std::map<std::string, std::vector<Command>>();

// The way back starts from the text written on the way there, so the test also takes
// ApplyTransfer's entries through WriteProfile and the parser.
TEST_F(RealTransferTest, ViperX56LayoutsToHornetAndBack) {
  for (const char* file : {"Saitek Pro Flight X-56 Rhino Stick.diff.lua",
                           "Saitek Pro Flight X-56 Rhino Throttle.diff.lua"}) {
    auto text = ReadText((kViperProfiles / file).string());
    ASSERT_TRUE(text.ok()) << file;
    TransferStart there =
        StartTransfer(*text, file, Seat("FA-18C"), CommandMap{}, FakeClock());
    // A failed ASSERT inside Check leaves only Check, so the copy back is still attempted.
    Check(std::string(file) + " F-16C → FA-18C", there, Seat("FA-18C"));
    // Check would be content with a single proposal; this asks for at least 11.
    EXPECT_GT(SummariseTransfer(there.proposals).total, 10);

    // The automatic matches stand in for the user's choices, so unmatched sources drop out here
    // and the way back can have fewer proposals.
    std::string copied = WriteProfile(
        ApplyTransfer(there.proposals, InitialChoices(there.proposals)));
    TransferStart back =
        StartTransfer(copied, file, Seat("F-16C"), CommandMap{}, FakeClock());
    Check(std::string(file) + " FA-18C → F-16C", back, Seat("F-16C"));
  }
}

}  // namespace
}  // namespace stickwise
