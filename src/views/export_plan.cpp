/*
 * Keeps the last save plan that was looked up and answers the view from it. Refresh alone calls
 * the lookups; Fill and Dialog read what it kept, or build the file name themselves before the
 * first Refresh and after Reset. Prepare works without the plan.
 */
#include "views/export_plan.h"

#include <utility>

namespace stickwise {

std::vector<std::optional<std::string>> ExportNameParts(
    const LoadedSeat& seat, const std::string& device_name) {
  // A single seat leaves a null in the middle instead of dropping the part, so the device is the
  // third part in either case.
  std::vector<std::optional<std::string>> parts;
  parts.emplace_back(seat.aircraft.display_name);
  std::optional<std::string> seat_label;
  if (seat.aircraft.seats.size() > 1) {
    // The id stands in when no listed seat matches; otherwise "F-14B-RIO", say, becomes its label
    // "RIO".
    seat_label = seat.seat;
    for (const auto& each : seat.aircraft.seats) {
      if (each.id == seat.seat) seat_label = each.label;
    }
  }
  parts.push_back(seat_label);
  parts.emplace_back(device_name);
  return parts;
}

void ExportPlan::Reset() {
  plan_.reset();
  has_stored_folder_ = false;
}

void ExportPlan::Refresh(const LoadedSeat& seat,
                         const std::string& device_name) {
  const std::string built = BuildFileName(ExportNameParts(seat, device_name));
  // Calling an empty std::function throws, so both lookups are tested first. Without plan_save a
  // fallback plan is still stored, and plan_ is set after each Refresh.
  plan_ = services_.plan_save ? services_.plan_save(seat.aircraft.id, seat.seat,
                                                    device_name, built)
                              : PlanWithoutFolder(built);
  has_stored_folder_ =
      services_.has_stored_folder && services_.has_stored_folder();
}

std::optional<ExportRequest> ExportPlan::Prepare(
    const LoadedSeat& seat, const std::string& device_name,
    const std::vector<DiffEntry>& entries) const {
  if (entries.empty()) return std::nullopt;
  ExportRequest request;
  request.module_id = seat.aircraft.id;
  request.seat_id = seat.seat;
  request.aircraft_name = seat.aircraft.display_name;
  request.device_name = device_name;
  // The parts go along, not the plan's file name. The chosen path stays unset here; ExportFlow
  // fills it in.
  request.name_parts = ExportNameParts(seat, device_name);
  request.contents = WriteProfile(entries);
  return request;
}

SaveDialogOptions ExportPlan::Dialog(const LoadedSeat& seat,
                                     const std::string& device_name) const {
  if (plan_) return plan_->dialog;
  return PlanWithoutFolder(BuildFileName(ExportNameParts(seat, device_name)))
      .dialog;
}

void ExportPlan::Fill(AssignState& state, const LoadedSeat& seat,
                      const std::string& device_name) const {
  FolderState folder;
  folder.suggested = plan_ ? plan_->suggested_folder : std::nullopt;
  folder.title = folder.suggested
                     ? *folder.suggested
                     : std::string("No DCS folder found for this aircraft");
  folder.has_stored = has_stored_folder_;
  state.folder = std::move(folder);
  state.file_name = plan_ ? plan_->file_name
                          : BuildFileName(ExportNameParts(seat, device_name));
  // Both branches have the type optional<SaveDialogState>, so without a plan the field is present
  // and null. Assigning a bare nullopt would unset the field itself.
  state.save_dialog =
      plan_ ? std::optional(SaveDialogState{plan_->dialog.title,
                                            plan_->dialog.default_path})
            : std::nullopt;
}

}  // namespace stickwise
