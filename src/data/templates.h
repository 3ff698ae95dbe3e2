// Commands of a module's clickable cockpit elements. Some modules declare
// cockpit controls in their input files with element calls (push_button,
// switch_2, switch_2_springloaded_up, switch_3, knob_inc_dec) instead of
// writing one command line per position. Expanding those calls gives the
// command lines the simulator builds from them, in the simulator's own
// one-command-per-line syntax, so the command-line parser reads them like
// any other line.
//
// Pure functions; any thread.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace stickwise {

// Bind templates of a module's Input/bind_categories.lua: template name to
// the name of the cockpit device its elements act on.
using BindTemplates = std::map<std::string, std::string>;

// Every `NAME = bind_template(devices.DEVICE` of the text; a later
// definition of a name replaces an earlier one. Never fails.
BindTemplates ParseBindTemplates(std::string_view text);

// The command lines generated from every element call of `text`, joined with
// line feeds; empty text when nothing is generated. Each line looks like
//   {down = device_commands.X, up = device_commands.X, value_down = 1,
//    value_up = 0, cockpit_device_id = devices.UFC, name = _('Master Arm')},
// (on one line) and carries no category. Calls without a label, without a
// device (named with cockpit_device_id = devices.X, or through a known bind
// template) or without a closing parenthesis generate nothing; slots whose
// command argument is not a plain device_commands.X or iCommandX symbol, and
// slots the call removes with `slot = {remove = true}`, are left out.
// Never fails; linear in the text for all practical inputs.
std::string ExpandTemplates(std::string_view text,
                            const BindTemplates& templates);

}  // namespace stickwise
