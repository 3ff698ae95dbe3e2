Keyboard.diff.lua
local diff = {
}
return diff
