#include "bridge/controller_commands.h"

#include <string>
#include <vector>

#include "bridge/assign_commands.h"
#include "bridge/native_commands.h"
#include "controllers/simulated_x56.h"
#include "views/app.h"
#include "views/live_controllers.h"

namespace stickwise {
namespace {

Json DevicesJson(const InputMonitor& monitor) {
  Json devices = Json::array();
  for (const MonitoredDeviceInfo& device : monitor.Devices()) {
    devices.push_back(Json{{"path", device.path},
                           {"layoutId", device.layout_id},
                           {"hasReport", device.has_report}});
  }
  return Json{{"devices", std::move(devices)}, {"polling", monitor.polling()}};
}

Json HighlightJson(const std::string& layout_id,
                   const std::vector<std::string>& controls) {
  std::string key;
  for (const std::string& name : controls) {
    if (!key.empty()) key += ",";
    key += name;
  }
  return Json{
      {"layoutId", layout_id}, {"controls", controls}, {"key", std::move(key)}};
}

using S = Schema;

Schema MonitoredDevicesSchema() {
  return S::Named(
      "MonitoredDevices",
      S::Object(
          {{"devices", S::Array(S::Object({{"path", S::String()},
                                           {"layoutId", S::String()},
                                           {"hasReport", S::Boolean()}}))},
           {"polling", S::Boolean()}}));
}

Schema HighlightSchema() {
  return S::Named("Highlight", S::Object({{"layoutId", S::String()},
                                          {"controls", S::Array(S::String())},
                                          {"key", S::String()}}));
}

Schema DetectedDeviceSchema() {
  return S::Named("DetectedDevice",
                  S::Object({{"name", S::String()},
                             {"vendorId", S::String().OrNull()},
                             {"productId", S::String().OrNull()},
                             {"source", S::String()},
                             {"layoutId", S::String().OrNull()},
                             {"active", S::Boolean()},
                             {"key", S::String()},
                             {"detail", S::String()}}));
}

}  // namespace

Schema DetectStateSchema() {
  return S::Named("DetectState",
                  S::Object({{"open", S::Boolean()},
                             {"rows", S::Array(DetectedDeviceSchema())},
                             {"pickFromSystemList", S::Boolean()}}));
}

Schema UnsupportedDeviceSchema() { return SchemaOf<UnsupportedDevice>(); }

// The axis identification dialog: only {open: false} while closed.
Schema IdentifyStateSchema() { return SchemaOf<IdentifyState>(); }

void RegisterMonitorCommands(CommandTable& table, LiveControllers& live) {
  const std::vector<ArgSpec> kLayout = {{"layoutId", S::String()}};
  InputMonitor& monitor = live.monitor();

  table.Add("monitor.open", {}, MonitoredDevicesSchema(),
            [&monitor](const Args&) -> Result<Json> {
              monitor.RunOpeningPass();
              return DevicesJson(monitor);
            });
  table.Add(
      "monitor.devices", {}, MonitoredDevicesSchema(),
      [&monitor](const Args&) -> Result<Json> { return DevicesJson(monitor); });
  table.Add(
      "monitor.state", kLayout,
      S::Named(
          "MonitorState",
          S::Object(
              {{"layoutId", S::String()},
               {"state", S::Named("ControlState",
                                  S::Object({{"buttons", S::Array(S::String())},
                                             {"axes", S::Map(S::Number())}}))
                             .OrNull()},
               {"movingAxes", S::Array(S::String())}})),
      [&monitor](const Args& args) -> Result<Json> {
        const std::string& layout_id = args.Str("layoutId");
        std::optional<ControlState> state = monitor.CurrentState(layout_id);
        return Json{{"layoutId", layout_id},
                    {"state", state ? ToJson(*state) : Json(nullptr)},
                    {"movingAxes", monitor.MovingAxes(layout_id)}};
      });
  table.Add("monitor.axis_value",
            {{"layoutId", S::String()}, {"control", S::String()}},
            S::Named("AxisValue", S::Object({{"layoutId", S::String()},
                                             {"control", S::String()},
                                             {"value", S::Number().OrNull()}})),
            [&monitor](const Args& args) -> Result<Json> {
              std::optional<double> value =
                  monitor.AxisValue(args.Str("layoutId"), args.Str("control"));
              return Json{{"layoutId", args.Str("layoutId")},
                          {"control", args.Str("control")},
                          {"value", value ? Json(*value) : Json(nullptr)}};
            });
  table.Add("monitor.watch", kLayout, HighlightSchema(),
            [&live](const Args& args) -> Result<Json> {
              const std::string& layout_id = args.Str("layoutId");
              live.monitor().RunOpeningPass();
              live.highlight().Watch(layout_id);
              return HighlightJson(layout_id, live.highlight().Sample(
                                                  live.monitor(), layout_id));
            });
  table.Add("monitor.highlight", kLayout, HighlightSchema(),
            [&live](const Args& args) -> Result<Json> {
              const std::string& layout_id = args.Str("layoutId");
              return HighlightJson(layout_id, live.highlight().Sample(
                                                  live.monitor(), layout_id));
            });

  DetectDialog& detect = live.detect();
  table.Add("detect.open", {}, DetectStateSchema(),
            [&detect](const Args&) -> Result<Json> { return detect.Open(); });
  table.Add(
      "detect.refresh", {}, DetectStateSchema(),
      [&detect](const Args&) -> Result<Json> { return detect.Refresh(); });
  table.Add("detect.close", {}, DetectStateSchema(),
            [&detect](const Args&) -> Result<Json> { return detect.Close(); });
  table.Add("detect.state", {}, DetectStateSchema(),
            [&detect](const Args&) -> Result<Json> { return detect.State(); });
  table.Add(
      "detect.choose", {{"index", S::Integer()}},
      S::Named("DetectChoice",
               S::Object({{"device", DetectedDeviceSchema()},
                          {"layoutId", S::String().OrNull()},
                          {"unsupported", UnsupportedDeviceSchema().OrNull()},
                          {"detect", DetectStateSchema()}})),
      [&detect](const Args& args) -> Result<Json> {
        const long long index = args.Int("index");
        std::optional<DetectedDevice> chosen;
        if (index >= 0) chosen = detect.Choose(static_cast<size_t>(index));
        if (!chosen) {
          return Error("there is no detected device " + std::to_string(index));
        }
        Json answer = Json::object();
        answer["device"] = ToJson(*chosen);
        answer["layoutId"] =
            chosen->layout_id ? Json(*chosen->layout_id) : Json(nullptr);
        answer["unsupported"] =
            chosen->layout_id ? Json(nullptr) : UnsupportedDialogJson(*chosen);
        answer["detect"] = detect.State();
        return answer;
      });

  AxisIdentifyDialog& identify = live.identify();
  table.Add("identify.open", kLayout, IdentifyStateSchema(),
            [&identify](const Args& args) -> Result<Json> {
              return identify.Open(args.Str("layoutId"));
            });
  const std::pair<const char*, Json (AxisIdentifyDialog::*)()> kIntents[] = {
      {"identify.poll", &AxisIdentifyDialog::Poll},
      {"identify.accept", &AxisIdentifyDialog::Accept},
      {"identify.skip", &AxisIdentifyDialog::Skip},
      {"identify.retry", &AxisIdentifyDialog::Retry},
      {"identify.save", &AxisIdentifyDialog::Save},
      {"identify.start_over", &AxisIdentifyDialog::StartOver},
      {"identify.close", &AxisIdentifyDialog::Close},
  };
  for (const auto& entry : kIntents) {
    Json (AxisIdentifyDialog::*intent)() = entry.second;
    table.Add(entry.first, {}, IdentifyStateSchema(),
              [&identify, intent](const Args&) -> Result<Json> {
                return (identify.*intent)();
              });
  }
  table.Add(
      "identify.state", {}, IdentifyStateSchema(),
      [&identify](const Args&) -> Result<Json> { return identify.State(); });
}

void RegisterDemoCommands(CommandTable& table, SimulatedX56& simulated) {
  table.Add("demo.press",
            {{"layoutId", S::String()},
             {"control", S::String()},
             {"down", S::Boolean()}},
            S::Null(), [&simulated](const Args& args) -> Result<Json> {
              Status pressed = simulated.Press(
                  args.Str("layoutId"), args.Str("control"), args.Bool("down"));
              if (!pressed) return Error(pressed.error());
              return Json(nullptr);
            });
  table.Add("demo.move",
            {{"layoutId", S::String()},
             {"control", S::String()},
             {"value", S::Number()}},
            S::Null(), [&simulated](const Args& args) -> Result<Json> {
              Status moved = simulated.Move(
                  args.Str("layoutId"), args.Str("control"), args.Num("value"));
              if (!moved) return Error(moved.error());
              return Json(nullptr);
            });
}

ControllerAccess::ControllerAccess(bool demo_controller) {
  std::unique_ptr<HidBackend> backend = std::make_unique<HidapiBackend>();
  if (demo_controller) {
    auto simulated = std::make_unique<SimulatedX56>(std::move(backend));
    simulated_ = simulated.get();
    backend = std::move(simulated);
  }
  hid_ = std::make_unique<Hid>(std::move(backend));
}

ControllerAccess::~ControllerAccess() = default;

void ControllerAccess::RegisterCommands(CommandTable& table) {
  RegisterHidCommands(table, *hid_);
  if (simulated_ != nullptr) RegisterDemoCommands(table, *simulated_);
}

void ControllerAccess::RegisterCommands(CommandTable& table, App& app) {
  RegisterCommands(table);
  if (!live_) {
    live_ =
        std::make_unique<LiveControllers>(*hid_, app.clock(), app.settings());
  }
  RegisterMonitorCommands(table, *live_);
  RegisterAxisMarkerCommand(table, app, live_->monitor());
  app.AttachControllers(live_.get());
}

}  // namespace stickwise
