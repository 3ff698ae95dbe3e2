ELECTRICAL_POWER = bind_template(devices.ELEC_INTERFACE, _('Electrical Power Panel'))
join(res.keyCommands,{
	switch_2(_('Left UHF Preset Channel'), {'OVRD', 'NORM'}, device_commands.LeftUhfPreset_Sw, nil, nil, {cockpit_device_id = devices.UHF}),
	switch_2_springloaded_up(_('Console Lights'), {'RETRACT', 'EXTEND'}, device_commands.ConsoleLights_Sw, nil, nil, bind_templates.ELECTRICAL_POWER()),
	switch_3(_('Fuze Mode'), {'BRT', 'DIM', 'OFF'}, {}, device_commands.FuzeMode_Sw, nil, nil, nil, {cockpit_device_id = devices.WEAPONS}),
	push_button(_('Caution Dimmer'), device_commands.CautionDimmer_Sw, nil, bind_templates.MISC()),
	knob_inc_dec(_('Main Generator'), {}, nil, device_commands.MainGenerator_Sw, bind_templates.ELECTRICAL_POWER()),
	switch_2(_('Stopwatch'), {}, device_commands.Stopwatch_Sw, iCommandStopwatch, nil, {cockpit_device_id = devices.CLOCK, slot = {remove = true}}),
})
