// The export side of the assign view: the file name built from the
// aircraft, seat and device, the plan of where a save goes (the suggested
// folder and the simulator's own file name for the device), and the request
// that an export hands to the saving code.
//
// Thread safety: none; the owning view calls it under its lock.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "controllers/device_catalogue.h"
#include "data/command_loader.h"
#include "data/profile_format.h"
#include "data/profile_saving.h"
#include "views/assign_state.h"

namespace stickwise {

// What the export looks up outside the view. Either may be empty: no folder
// is then suggested and the built file name is used.
struct AssignServices {
  // The suggested folder and the file name of a save of this device.
  std::function<SavePlan(
      const std::string& module_id, const std::optional<std::string>& seat_id,
      const std::string& device_name, const std::string& built_file_name)>
      plan_save;
  // Whether the user has chosen a save folder of their own.
  std::function<bool()> has_stored_folder;
};

// The parts of the built file name: the aircraft, the seat's label when the
// aircraft has several seats (else null), and the device.
std::vector<std::optional<std::string>> ExportNameParts(
    const LoadedSeat& seat, const std::string& device_name);

class ExportPlan {
 public:
  explicit ExportPlan(AssignServices services)
      : services_(std::move(services)) {}

  // Forgets the plan (the view closed).
  void Reset();
  // Looks the plan up again for `seat` and the device named `device_name`
  // (on open, on a device change, after the save folder changed).
  void Refresh(const LoadedSeat& seat, const std::string& device_name);

  // What to save, or nullopt when there are no entries.
  std::optional<ExportRequest> Prepare(
      const LoadedSeat& seat, const std::string& device_name,
      const std::vector<DiffEntry>& entries) const;

  // The save dialog's title and suggested path (the built file name until
  // the plan is looked up).
  SaveDialogOptions Dialog(const LoadedSeat& seat,
                           const std::string& device_name) const;

  // The action bar's parts of the assign slice: folder, fileName and
  // saveDialog.
  void Fill(AssignState& state, const LoadedSeat& seat,
            const std::string& device_name) const;

 private:
  AssignServices services_;
  std::optional<SavePlan> plan_;
  bool has_stored_folder_ = false;
};

}  // namespace stickwise
