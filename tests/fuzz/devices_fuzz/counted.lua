local count = 0
local function counter()
	count = count + 1
	return count
end
-------DEVICE ID-------
devices = {}
devices["ELEC_INTERFACE"] = counter() -- 1
devices["FUEL_INTERFACE"] = counter()
devices["HOTAS"] = 53
devices["UFC"] = counter()
devices['MFD_LEFT'] = counter()
