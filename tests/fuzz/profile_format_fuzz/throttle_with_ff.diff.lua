Throttle - HOTAS Warthog {B0C1D2E3-0000-0000-0000-504944564944}.DIFF.LUA
local diff = {
	["axisDiffs"] = {
		["a2004cdnil"] = {
			["changed"] = {
				[1] = {
					["filter"] = {
						["curvature"] = {
							[1] = 0,
							[2] = 0.25,
							[3] = 0.5,
						},
						["deadzone"] = 0,
						["hardwareDetent"] = true,
						["hardwareDetentAB"] = 0.8,
						["hardwareDetentMax"] = 0.2,
						["invert"] = false,
						["saturationX"] = 1,
						["saturationY"] = 0.9,
						["slider"] = true,
					},
					["key"] = "JOY_Z",
				},
			},
			["name"] = "Thrust",
		},
	},
	["ffDiffs"] = {
		["swapAxes"] = false,
		["trimmer"] = 1,
	},
	["keyDiffs"] = {
		["d3002pnilu3002cd53vd1vpnilvu0"] = {
			["added"] = {
				[1] = {
					["key"] = "JOY_BTN22",
					["reformers"] = {
						[1] = "JOY_BTN3",
						[2] = "LShift",
					},
				},
			},
			["name"] = "Speed Brake - Extend",
		},
		["dnilp1000u1001cdnilvdnilvpnilvunil"] = {
			["name"] = "Zoom\\In \"slow\"",
			["removed"] = {
				[1] = {
					["key"] = "JOY_BTN_POV1_D",
				},
			},
		},
	},
}
return diff
