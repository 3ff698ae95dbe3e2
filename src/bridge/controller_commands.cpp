/*
 * Binds bridge command names to the objects that watch the controllers. Each handler is a small
 * lambda that takes its arguments, calls into a long-lived object and returns JSON for the schema
 * declared beside it. ControllerAccess builds what the handlers work on, from the bottom up: a
 * back end, a Hid that owns it and, once an App is given, a LiveControllers on that Hid. The
 * handlers capture references and own nothing, so those objects have to stay alive for as long as
 * commands can be invoked.
 */
#include "bridge/controller_commands.h"

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bridge/assign_commands.h"
#include "bridge/native_commands.h"
#include "bridge/shapes.h"
#include "controllers/simulated_x56.h"
#include "views/app.h"
#include "views/live_controllers.h"

namespace stickwise {
namespace {

// What monitor.open answers: the devices the monitor holds open.
struct MonitoredDevices {
  std::vector<MonitoredDeviceInfo> devices;
  bool polling = false;
  static constexpr const char* kShapeName = "MonitoredDevices";
  static auto Fields() {
    return std::tuple(Member("devices", &MonitoredDevices::devices),
                      Member("polling", &MonitoredDevices::polling));
  }
};

Json DevicesJson(const InputMonitor& monitor) {
  return ToJson(MonitoredDevices{monitor.Devices(), monitor.polling()});
}

// One sample of the diagram's live highlight; `key` is the controls joined
// by ",", for the page to tell a change at a glance.
struct Highlight {
  std::string layout_id;
  std::vector<std::string> controls;
  std::string key;
  static constexpr const char* kShapeName = "Highlight";
  static auto Fields() {
    return std::tuple(Member("layoutId", &Highlight::layout_id),
                      Member("controls", &Highlight::controls),
                      Member("key", &Highlight::key));
  }
};

// The key keeps the order of the names: JOY_BTN1 and JOY_X give "JOY_BTN1,JOY_X", the reverse
// order gives another key, and no controls give an empty one. A comma is added only once the key
// has text, so none leads.
Json HighlightJson(const std::string& layout_id,
                   std::vector<std::string> controls) {
  std::string key;
  for (const std::string& name : controls) {
    if (!key.empty()) key += ",";
    key += name;
  }
  // The names are moved out only here, after the loop has read them.
  return ToJson(Highlight{layout_id, std::move(controls), std::move(key)});
}

using S = Schema;

}  // namespace

void RegisterMonitorCommands(CommandTable& table, LiveControllers& live) {
  const std::vector<ArgSpec> kLayout = {{"layoutId", S::String()}};
  InputMonitor& monitor = live.monitor();

  table.Add("monitor.open", {}, SchemaOf<MonitoredDevices>(),
            [&monitor](const Args&) -> Result<Json> {
              monitor.RunOpeningPass();
              return DevicesJson(monitor);
            });
  table.Add("monitor.watch", kLayout, SchemaOf<Highlight>(),
            [&live](const Args& args) -> Result<Json> {
              const std::string& layout_id = args.Str("layoutId");
              // The order matters: devices are opened first, then the highlight restarts, and only
              // then is it sampled, so the answer is already the first sample of the new watch.
              live.monitor().RunOpeningPass();
              live.highlight().Watch(layout_id);
              return HighlightJson(layout_id, live.highlight().Sample(
                                                  live.monitor(), layout_id));
            });
  table.Add("monitor.highlight", kLayout, SchemaOf<Highlight>(),
            [&live](const Args& args) -> Result<Json> {
              const std::string& layout_id = args.Str("layoutId");
              // No opening pass and no Watch here, so repeated calls carry on the running
              // highlight instead of restarting it.
              return HighlightJson(layout_id, live.highlight().Sample(
                                                  live.monitor(), layout_id));
            });

  DetectDialog& detect = live.detect();
  table.Add("detect.open", {}, DetectStateSchema(),
            [&detect](const Args&) -> Result<Json> { return detect.Open(); });
  table.Add("detect.close", {}, DetectStateSchema(),
            [&detect](const Args&) -> Result<Json> { return detect.Close(); });
  table.Add(
      "detect.choose", {{"index", S::Integer()}}, SchemaOf<DetectChoice>(),
      [&detect](const Args& args) -> Result<Json> {
        const long long index = args.Int("index");
        std::optional<DetectedDevice> chosen;
        // The sign is tested before the cast because -1 as a size_t would become a huge index. A
        // negative index leaves `chosen` empty and so ends in the same error as a row Choose does
        // not find.
        if (index >= 0) {
          chosen = detect.Choose(static_cast<size_t>(index));
        }
        if (!chosen) {
          return Error("there is no detected device " + std::to_string(index));
        }
        DetectChoice choice;
        choice.device = RowOf(*chosen);
        choice.layout_id = chosen->layout_id;
        if (!chosen->layout_id) {
          choice.unsupported = UnsupportedDeviceOf(*chosen);
        }
        // Taken after Choose, so the answer shows the dialog as the choice left it.
        choice.detect = detect.Snapshot();
        return ToJson(choice);
      });

  AxisIdentifyDialog& identify = live.identify();
  table.Add("identify.open", kLayout, IdentifyStateSchema(),
            [&identify](const Args& args) -> Result<Json> {
              return identify.Open(args.Str("layoutId"));
            });
  const std::pair<const char*, Json (AxisIdentifyDialog::*)()> kIntents[] = {
      {"identify.accept", &AxisIdentifyDialog::Accept},
      {"identify.skip", &AxisIdentifyDialog::Skip},
      {"identify.retry", &AxisIdentifyDialog::Retry},
      {"identify.save", &AxisIdentifyDialog::Save},
      {"identify.start_over", &AxisIdentifyDialog::StartOver},
      {"identify.close", &AxisIdentifyDialog::Close},
  };
  for (const auto& entry : kIntents) {
    // Copied out of the array, which is gone once this function returns; the handler runs later
    // and holds its own copy of the member pointer.
    Json (AxisIdentifyDialog::*intent)() = entry.second;
    table.Add(entry.first, {}, IdentifyStateSchema(),
              [&identify, intent](const Args&) -> Result<Json> {
                return (identify.*intent)();
              });
  }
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

// Builds from the inside out: in demo mode the real back end moves into SimulatedX56, which moves
// into Hid. The raw pointer is taken before that last step, while the object is still at hand.
ControllerAccess::ControllerAccess(bool demo_controller) {
  std::unique_ptr<HidBackend> backend = std::make_unique<HidapiBackend>();
  if (demo_controller) {
    auto simulated = std::make_unique<SimulatedX56>(std::move(backend));
    simulated_ = simulated.get();
    backend = std::move(simulated);
  }
  hid_ = std::make_unique<Hid>(std::move(backend));
}

// Defined here because the header only declares LiveControllers, and unique_ptr needs the complete
// type to delete it.
ControllerAccess::~ControllerAccess() = default;

void ControllerAccess::RegisterCommands(CommandTable& table) {
  RegisterHidCommands(table, *hid_);
  if (simulated_ != nullptr) RegisterDemoCommands(table, *simulated_);
}

void ControllerAccess::RegisterCommands(CommandTable& table, App& app) {
  RegisterCommands(table);
  // A second call reuses the monitor, which stays on the clock and settings of the App that came
  // first.
  if (!live_) {
    live_ =
        std::make_unique<LiveControllers>(*hid_, app.clock(), app.settings());
  }
  RegisterMonitorCommands(table, *live_);
  RegisterAxisMarkerCommand(table, app, live_->monitor());
  app.AttachControllers(live_.get());
}

}  // namespace stickwise
