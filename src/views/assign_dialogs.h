// The dialogs of the assign view: "Already bound" (with the bind it
// holds back), the transfer review, the export confirmation and the
// unsupported-device dialog. At most one of each is open.
//
// Thread safety: none; the owning view calls it under its lock.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "controllers/binding_ops.h"
#include "data/profile_saving.h"
#include "views/assign_sources.h"
#include "views/assign_state.h"
#include "views/detected_device.h"

namespace stickwise {

class AssignDialogs {
 public:
  // A bind waiting for the "Already bound" dialog's answer.
  struct PendingBind {
    size_t command;
    std::string control;
    AlreadyBoundDialog dialog;
  };

  void CloseAll() { *this = AssignDialogs(); }

  void AskBeforeBind(PendingBind pending) {
    pending_bind_ = std::move(pending);
  }
  // The bind the dialog held back, now answered (the dialog closes).
  std::optional<PendingBind> TakePendingBind() {
    std::optional<PendingBind> pending = std::move(pending_bind_);
    pending_bind_.reset();
    return pending;
  }

  void OpenTransfer(TransferReview review) { transfer_ = std::move(review); }
  TransferReview* transfer() { return transfer_ ? &*transfer_ : nullptr; }
  void CloseTransfer() { transfer_.reset(); }

  void Confirm(std::optional<Confirmation> confirmation) {
    confirmation_ = std::move(confirmation);
  }
  void CloseConfirmation() { confirmation_.reset(); }

  void ShowUnsupported(const DetectedDevice& device) { unsupported_ = device; }
  void CloseUnsupported() { unsupported_.reset(); }

  // The dialogs' parts of the assign slice.
  void Fill(AssignState& state, const std::string& aircraft_name) const;

 private:
  std::optional<PendingBind> pending_bind_;
  std::optional<TransferReview> transfer_;
  std::optional<Confirmation> confirmation_;
  std::optional<DetectedDevice> unsupported_;
};

}  // namespace stickwise
