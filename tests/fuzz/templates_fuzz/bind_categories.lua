local function bind_template(device, category)
	return function(extra)
		local t = {cockpit_device_id = device, category = category}
		return t
	end
end
bind_templates = {
	ELECTRICAL_POWER = bind_template(devices.ELEC_INTERFACE, _('Electrical Power Panel')),
	COUNTERMEASURES = bind_template(devices.CMDS, _('Countermeasures Panel')),
}
