// A view's intent on the bridge: a command that runs one change of one
// view model and answers the slices the change altered.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/dispatch.h"
#include "bridge/shapes.h"
#include "views/app.h"

namespace stickwise {

// Adds `name`, which runs `intent` on the App's `View` (WindowModel,
// AssignView or CommandMapView) with the checked arguments and answers
// AppChangesSchema(). `app` must outlive the table.
template <class View>
void AddViewIntent(CommandTable& table, App& app, std::string name,
                   std::vector<ArgSpec> args,
                   std::function<Status(View&, const Args&)> intent) {
  table.Add(
      std::move(name), std::move(args), AppChangesSchema(),
      [&app, intent = std::move(intent)](const Args& args) {
        return app.Intent<View>([&](View& view) { return intent(view, args); });
      });
}

}  // namespace stickwise
