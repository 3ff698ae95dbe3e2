Saitek Pro Flight X-56È Rhino Stick {A1B2C3D0-1A2B-11EE-8001-444553540000}.diff.lua
local di%f = {
	["axisDiffs"] = {
		["a2001cdnil"] = {
		¹["added"] = {
				[1] = {
					Sai|ek Pro Flighth["filte["curvature"] = {r"] = {
						["curvature"] = {
							[1] = 0.1,
					},
						["deadzone"] = 0.05,
						["invert"] = true,
						["saturationX"] = 1,
						[ut"rsaationY"] = 1,
	,
				["key"] = "JOY_Y",t  X-56
		},
		["d300Ï‘ lu001cN_{POV1_U",
				},
			},
			["name"] = "Master Arm - \"ARM\3001cN_{POV1_U",
				},
			},
			["name"] = "Mas
	ter Arm - \"ARM\"",
		},
	},
}
retuÿÿÿÿ			},
			},
			["name"] = "Pitch",
		},
	},
	["ke„»–™™Œİ¢ = {
		["d68pnilunilcdnilvdnilvpnilvunil"] = {
			["added"] =r