local cockpit = folder.."../../../Cockpit/Scripts/"
dofile(cockpit.."devices.lua")
dofile(cockpit.."command_defs.lua")

local res = external_profile("Config/Input/Aircrafts/common_joystick_binding.lua")

join(res.keyCommands,{
-- Systems
{	down = iCommandPlaneGear,	name = _('Landing Gear Up/Down'),	category = {_('Systems')}},
{	pressed = iCommandPlaneTrimUp,	up = iCommandPlaneTrimStop,	name = _('Trim: Nose Down'),	category = {_('Flight Control'), _('HOTAS')}},
{	down = device_commands.Button_3,	up = device_commands.Button_3,	cockpit_device_id = devices.UFC,	value_down = 1.0,	value_up = 0.0,	name = _('Master Arm - ARM'),	category = _('Armament Panel')},
{	down = 3001,	cockpit_device_id = 17,	value_down = -1,	name = _('Pilot\'s Seat Up'),	category = {_('Cockpit')}},
-- {	down = iCommandPlaneFonar,	name = _('Canopy (commented out)')},
})

join(res.axisCommands,{
{	action = iCommandPlaneRoll,	name = _('Roll')},
{	action = device_commands.Wheel_Brake,	cockpit_device_id = devices.GEAR,	name = _('Wheel Brake Left'),	category = _('Systems')},
{	name = _('Zoom View')},
})
return res
