local count = 0
local function counter()
	count = count + 1
	return count
end
devices = {}
devices["ELEC_INTERFACE"] = counter()
devices["UFC"] = counter()
devices["HOTAS"] = 16
start_command = 3000
count = start_command
device_commands = {
	Button_1 = counter(),
	Button_2 = start_command + 2,
}
{	down = device_commands.Button_1,	up = device_commands.Button_1,	cockpit_device_id = devices.UFC,	value_down = 1,	value_up = 0,	name = _('Button 1')},
{	pressed = iCommandPlaneGear,	name = _('Gear')},
