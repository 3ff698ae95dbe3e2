local res = external_profile("Config\\Input\\Aircrafts\\common_keyboard_binding.lua")
ignore_features(res.keyCommands, {"TrackIR"})
join(res.keyCommands, {
{combos = {{key = 'G'}}, down = iCommandPlaneGear, name = _('Landing Gear Up/Down'), category = _('Systems')},
{combos = {{key = 'L', reformers = {'RShift'}}}, down = iCommandPlaneLightsOnOff, name = _('Navigation lights'), category = {_('Systems'), _('Lights')}},
{combos = {{key = 'Num+'}}, pressed = iCommandThrottleIncrease, up = iCommandThrottleStop, name = _('Throttle Up'), category = _('Engine')},
})
return res
