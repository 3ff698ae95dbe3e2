#include "views/assign_dialogs.h"

#include "base/constants.h"

namespace stickwise {

UnsupportedDevice UnsupportedDeviceOf(const DetectedDevice& device) {
  UnsupportedDevice dialog;
  dialog.device = {device.name,
                   device.vendor_id,
                   device.product_id,
                   device.source,
                   device.layout_id,
                   device.active,
                   DetectedDeviceKey(device),
                   DetectedDeviceDetail(device)};
  if (device.vendor_id && device.product_id) {
    dialog.usb_id = *device.vendor_id + ":" + *device.product_id;
  }
  dialog.request_label = "Request " + device.name;
  dialog.mailto = DeviceRequestMailto(device, kSupportAddress);
  dialog.support_address = std::string(kSupportAddress);
  return dialog;
}

void AssignDialogs::Fill(AssignState& state,
                         const std::string& aircraft_name) const {
  state.transfer =
      transfer_ ? std::optional(TransferReviewOf(*transfer_, aircraft_name))
                : std::nullopt;
  state.already_bound =
      pending_bind_ ? std::optional(pending_bind_->dialog) : std::nullopt;
  state.confirmation = confirmation_;
  state.unsupported = unsupported_
                          ? std::optional(UnsupportedDeviceOf(*unsupported_))
                          : std::nullopt;
}

}  // namespace stickwise
