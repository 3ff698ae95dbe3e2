#!/usr/bin/env bash
# Times `stickwise commands` on the F-16C of the real installation copy
# against `luac5.1 -p` over every file that command reads (the seat's
# default.lua, the shared command file it includes, its stock profiles,
# the module's devices.lua, and the command_defs.lua of every module, which
# the shared command numbers need), interleaving the runs, and prints the
# medians and their ratio. The goal: the command at most twice as slow.
#
#   bench/commands_vs_luac.sh BUILD_DIR [RUNS]
#
# REALDATA (default: ../shared/realdata beside the repository) holds the
# copy; without it the script says so and exits 0. RUNS defaults to 21.
set -euo pipefail

build="${1:?usage: commands_vs_luac.sh BUILD_DIR [RUNS]}"
runs="${2:-21}"
program="$build/stickwise"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/timing.sh"
realdata="${REALDATA:-$here/../../shared/realdata}"
install="$realdata/Variosss__DCS-Datamine"
[[ -x "$program" ]] || { echo "no program at $program" >&2; exit 1; }
command -v luac5.1 >/dev/null || { echo "luac5.1 is not installed" >&2; exit 1; }
if [[ ! -d "$install" ]]; then
  echo "skipped: the real installation copy is not at $install"
  exit 0
fi

f16="$install/Mods/aircraft/F-16C"
files=("$f16/Input/F-16C/joystick/default.lua"
       "$install/Config/Input/Aircrafts/common_joystick_binding.lua"
       "$f16"/Input/F-16C/joystick/*.diff.lua
       "$f16/Cockpit/Scripts/devices.lua")
while IFS= read -r -d '' defs; do files+=("$defs"); done \
  < <(find "$install/Mods" -name command_defs.lua -print0 | sort -z)

# Both must succeed on these inputs.
luac5.1 -p "${files[@]}"
"$program" commands "$install" --module F-16C >/dev/null

ours=()
theirs=()
for ((i = 0; i < runs; i++)); do
  ours+=("$(time_us "$program" commands "$install" --module F-16C)")
  theirs+=("$(time_us luac5.1 -p "${files[@]}")")
done

m_ours="$(median "${ours[@]}")"
m_theirs="$(median "${theirs[@]}")"
bytes="$(cat "${files[@]}" | wc -c)"

awk -v b="$bytes" -v f="${#files[@]}" -v o="$m_ours" -v t="$m_theirs" -v n="$runs" 'BEGIN {
  printf "F-16C: %d files, %d bytes read, %d runs each\n", f, b, n
  printf "stickwise commands: median %.2f ms\n", o / 1000
  printf "luac5.1 -p:         median %.2f ms\n", t / 1000
  printf "ratio (commands time / luac time): %.2f  (goal: at most 2)\n", o / t
}'
