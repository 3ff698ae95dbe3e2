// The command picker of the assign view: the search text, the category and
// "Unassigned only" filters, the row being dragged and the picker's one
// message, and the rows they leave of the command list in use.
//
// Thread safety: none; the owning view calls it under its lock.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "controllers/device_catalogue.h"
#include "data/command.h"
#include "data/profile_format.h"
#include "views/assign_state.h"

namespace stickwise {

// The picker never lists more rows than this.
inline constexpr size_t kPickerRowLimit = 300;

// What the picker shows rows of.
struct PickerInput {
  const std::vector<Command>* commands = nullptr;   // the list in use
  const std::vector<DiffEntry>* entries = nullptr;  // the work
  const DeviceLayout* layout = nullptr;
  const DeviceControl* selected = nullptr;  // the selected control, if any
  // The seat's categories in order; "From your profile" joins them when a
  // command in use carries it.
  const std::vector<std::string>* categories = nullptr;
  std::string aircraft_name;
  bool learned = false;  // a profile taught keys
};

class CommandPicker {
 public:
  void Reset() { *this = CommandPicker(); }

  void SetSearch(std::string text) { search_ = std::move(text); }
  // nullopt: all categories.
  void SetCategory(std::optional<std::string> category) {
    category_ = std::move(category);
  }
  void SetUnassignedOnly(bool on) { unassigned_only_ = on; }

  // A row started a drag (the message goes) or the drag ended.
  void StartDrag(size_t command) {
    dragged_ = command;
    message_.reset();
  }
  void EndDrag() { dragged_.reset(); }
  const std::optional<size_t>& dragged() const { return dragged_; }

  // The line under the picker ("Pick a control first…", a kind mismatch).
  void Say(std::string message) { message_ = std::move(message); }
  void ClearMessage() { message_.reset(); }
  const std::optional<std::string>& message() const { return message_; }

  // The picker as the page draws it.
  AssignPicker State(const PickerInput& input) const;
  // The drag in progress with the controls it may land on, or nullopt.
  std::optional<DragState> Drag(const std::vector<Command>& commands,
                                const DeviceLayout& layout) const;

 private:
  std::string search_;
  std::optional<std::string> category_;
  bool unassigned_only_ = false;
  std::optional<size_t> dragged_;
  std::optional<std::string> message_;
};

// The picker's coverage line and its hover title.
std::string CoverageLine(size_t bindable, size_t total, int learned);
std::string CoverageTitle(size_t bindable, size_t total);

}  // namespace stickwise
