-- Commands of the cockpit devices
Keys =
{
	PlaneGear = 68,
	PlaneFonar	= 71;
}
start_command   = 3000
local count = 0
local function counter()
	count = count + 1
	return count
end
count = start_command
device_commands =
{
	Button_1 = counter();
	Button_2 = counter();
	Fixed = start_command + 42;
}
count = start_command
ufc_commands = {
	Key1 = counter(),
	Key2 = counter(),
}
