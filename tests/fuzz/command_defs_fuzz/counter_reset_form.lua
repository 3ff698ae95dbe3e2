local device_subcommands = {}
local function reset_counter(start)
	count = start
	return count
end
device_commands =
{
	MasterArm = reset_counter(3001),
	Jettison = counter(),
	Dimmer = counter(),
	Fixed = 3100,
}
hotas_commands =
{
	STICK_TRIGGER = reset_counter(3001),
	STICK_PINKY = counter(),
}
