/*
 * Copies the open dialogs into the state the page renders, writing nullopt for a closed one so
 * that no earlier value lingers.
 */
#include "views/assign_dialogs.h"

namespace stickwise {

void AssignDialogs::Fill(AssignState& state,
                         const std::string& aircraft_name) const {
  state.transfer =
      transfer_ ? std::optional(TransferReviewOf(*transfer_, aircraft_name))
                : std::nullopt;
  // Only the dialog goes out; the held command and control stay here.
  state.already_bound =
      pending_bind_ ? std::optional(pending_bind_->dialog) : std::nullopt;
  state.confirmation = confirmation_;
  state.unsupported = unsupported_
                          ? std::optional(UnsupportedDeviceOf(*unsupported_))
                          : std::nullopt;
}

}  // namespace stickwise
