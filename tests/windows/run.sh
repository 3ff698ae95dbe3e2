#!/usr/bin/env bash
# The Windows build's tests under Wine, without a display:
#   tests/windows/run.sh WIN_BUILD_DIR LINUX_BUILD_DIR
# 1. the unit tests (stickwise_tests.exe);
# 2. `catalogue` and `commands` on the demo installation and on a generated
#    one give the same JSON as the Linux build, paths aside;
# 3. `dcs_installs` and `joystick_ids` read entries set in Wine's registry;
# 4. a profile written into the Saved Games folder under the Wine user's
#    profile keeps the file it replaces as .backup;
# 5. browser mode (`serve`) driven by headless Chromium: the token, the
#    folder browser in Windows paths, an installation and the demo opened
#    (tests/windows/serve.e2e.mjs);
# 6. window mode: the program starts the browser on its page, answers its
#    file dialog from a script, and ends once the page is closed
#    (tests/windows/window.e2e.mjs).
# The Wine prefix is made once and kept ($STICKWISE_WINEPREFIX, else
# ~/.cache/stickwise/wineprefix); every registry entry and folder the
# checks use is set afresh on each run.
set -uo pipefail
cd "$(dirname "$0")/../.."
win=${1:?usage: run.sh WIN_BUILD_DIR LINUX_BUILD_DIR}
linux=${2:?usage: run.sh WIN_BUILD_DIR LINUX_BUILD_DIR}
win=$(cd "$win" && pwd)
linux=$(cd "$linux" && pwd)

export WINEPREFIX=${STICKWISE_WINEPREFIX:-$HOME/.cache/stickwise/wineprefix}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  echo "wine: making the prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot -i >/dev/null 2>&1
  "$wine" wineserver -w 2>/dev/null || wineserver -w
fi

failed=()
step() {
  local name=$1
  shift
  echo
  echo "=== wine: $name"
  if "$@"; then echo "=== wine: $name: passed"; else echo "=== wine: $name: FAILED"; failed+=("$name"); fi
}

# A path of this machine as the Windows program sees it (drive Z: is /).
winpath() { printf 'Z:%s' "${1//\//\\}"; }
exe() { "$wine" "$win/stickwise.exe" "$@"; }

unit_tests() {
  "$wine" "$win/stickwise_tests.exe" --gtest_brief=1 2>&1 | tr -d '\r' |
    tee "$work/unit.log" | grep -vE '^\[  SKIPPED \]|^$' | tail -40
  local rc=${PIPESTATUS[0]}
  echo "skipped on Windows: $(grep -c ': Skipped$' "$work/unit.log")"
  # A test program that dies under Wine may still exit with 0: only its
  # closing summary without failures counts as a pass.
  grep -q '^\[==========\] .* ran\.' "$work/unit.log" || { echo "the unit tests did not finish"; return 1; }
  grep -q '^\[  FAILED  \]' "$work/unit.log" && return 1
  return "$rc"
}

# Runs one subcommand on both builds and compares the JSON, paths aside.
same_json() {
  local name=$1
  shift
  local args_linux=() args_win=() arg
  for arg in "$@"; do
    if [[ "$arg" == /* ]]; then
      args_linux+=("$arg")
      args_win+=("$(winpath "$arg")")
    else
      args_linux+=("$arg")
      args_win+=("$arg")
    fi
  done
  "$linux/stickwise" "${args_linux[@]}" >"$work/$name.linux.json" || return 1
  exe "${args_win[@]}" >"$work/$name.win.json" || return 1
  python3 tests/windows/same_json.py "$work/$name.linux.json" "$work/$name.win.json"
}

commands_match() {
  local demo=$PWD/tests/fixtures/demo ok=0
  same_json demo-catalogue catalogue "$demo" || ok=1
  same_json demo-commands-f18 commands "$demo" --module FA-18C || ok=1
  same_json demo-commands-f14 commands "$demo" --module F14 --seat F-14B-RIO || ok=1
  same_json demo-commands-ah64 commands "$demo" --module AH-64D --seat AH-64D_BLK_II_PLT || ok=1
  python3 tests/gen_install.py "$work/gen" --modules 12 --filler 0 >/dev/null || return 1
  same_json gen-catalogue catalogue "$work/gen" || ok=1
  local module
  for module in $(python3 -c 'import json,sys; print(" ".join(m["id"] for m in json.load(open(sys.argv[1]))["modules"][:4]))' "$work/gen/generated-install.json"); do
    same_json "gen-commands-$module" commands "$work/gen" --module "$module" || ok=1
  done
  return "$ok"
}

reg() { "$wine" reg "$@" >/dev/null 2>&1; }

# Passes when FILE holds exactly the JSON text WANT; prints LABEL when it
# does, and both values when it does not.
expect_json() {  # LABEL FILE WANT
  python3 - "$@" <<'EOF'
import json, sys
label, got, want = sys.argv[1], json.load(open(sys.argv[2])), json.loads(sys.argv[3])
if got != want:
    print("%s:\n got  %s\n want %s" % (label, json.dumps(got), json.dumps(want)))
    sys.exit(1)
print(label)
EOF
}

c_drive=$WINEPREFIX/drive_c
user_dir() { printf '%s/users/%s' "$c_drive" "$(id -un)"; }

set_installs() {  # HKCU release, HKCU open beta, HKLM release, HKLM open beta
  local hive i=0 value
  local keys=("HKCU\\Software\\Eagle Dynamics\\DCS World"
              "HKCU\\Software\\Eagle Dynamics\\DCS World OpenBeta"
              "HKLM\\Software\\Eagle Dynamics\\DCS World"
              "HKLM\\Software\\Eagle Dynamics\\DCS World OpenBeta")
  for value in "$@"; do
    reg delete "${keys[$i]}" /f
    [[ -n "$value" ]] && reg add "${keys[$i]}" /v Path /t REG_SZ /d "$value" /f
    i=$((i + 1))
  done
}

discovery() {
  rm -rf "$c_drive/Games"
  mkdir -p "$c_drive/Games/DCS World/Mods" "$c_drive/Games/DCS World OpenBeta/Mods" \
    "$c_drive/Games/NoMods/Bin"
  rm -rf "$(user_dir)/Saved Games/DCS" "$(user_dir)/Saved Games/DCS.openbeta"
  mkdir -p "$(user_dir)/Saved Games/DCS.openbeta"
  local sg="C:\\users\\$(id -un)\\Saved Games\\DCS.openbeta" ok=0
  # The open beta's folder is listed twice under the two hives in a
  # different case: neighbours, merged. The release folder comes back
  # under the machine's open-beta entry with another record between: kept.
  set_installs 'C:\Games\DCS World' 'C:\Games\DCS World OpenBeta' \
    'c:\games\dcs world openbeta' 'C:\Games\DCS World'
  exe invoke dcs_installs | tr -d '\r' >"$work/installs1.json" || return 1
  local sg_json
  sg_json=$(python3 -c 'import json, sys; print(json.dumps(sys.argv[1]))' "$sg")
  expect_json "dcs_installs: four entries, one neighbour merged, Saved Games of the open beta" \
    "$work/installs1.json" '[
      {"path": "C:\\Games\\DCS World", "saved_games": null, "source": "registry DCS World"},
      {"path": "C:\\Games\\DCS World OpenBeta", "saved_games": '"$sg_json"', "source": "registry DCS World OpenBeta"},
      {"path": "C:\\Games\\DCS World", "saved_games": '"$sg_json"', "source": "registry DCS World OpenBeta"}]' || ok=1
  # Only the machine's entries; one names a folder without Mods, left out.
  set_installs '' '' 'C:\Games\DCS World' 'C:\Games\NoMods'
  exe invoke dcs_installs | tr -d '\r' >"$work/installs2.json" || return 1
  expect_json "dcs_installs: the machine's entries, the one without Mods left out" "$work/installs2.json" \
    '[{"path": "C:\\Games\\DCS World", "saved_games": null, "source": "registry DCS World"}]' || ok=1
  set_installs '' '' '' ''

  local di='HKCU\System\CurrentControlSet\Control\MediaProperties\PrivateProperties\DirectInput'
  reg delete "$di" /f
  reg add "$di\\VID_0738&PID_2221" /v OEMName /t REG_SZ /d 'Saitek Pro Flight X-56 Rhino Stick' /f
  reg add "$di\\VID_0738&PID_A221\\Calibration" /v OEMName /t REG_SZ /d 'Saitek Pro Flight X-56 Rhino Throttle' /f
  reg add "$di\\VID_1234&PID_0001" /v Other /t REG_SZ /d 'no name' /f
  exe invoke joystick_ids | tr -d '\r' >"$work/ids.json" || return 1
  expect_json "joystick_ids: the two named controllers" "$work/ids.json" '[
      {"name": "Saitek Pro Flight X-56 Rhino Stick", "guid": "VID_0738&PID_2221"},
      {"name": "Saitek Pro Flight X-56 Rhino Throttle", "guid": "VID_0738&PID_A221"}]' || ok=1
  reg delete "$di" /f
  return "$ok"
}

profile_backup() {
  local input="$(user_dir)/Saved Games/DCS.openbeta/Config/Input/FA-18C_hornet/joystick"
  rm -rf "$(user_dir)/Saved Games/DCS.openbeta/Config"
  local folder="C:\\users\\$(id -un)\\Saved Games\\DCS.openbeta\\Config\\Input\\FA-18C_hornet\\joystick"
  local name='Stick {0123}.diff.lua'
  exe invoke write_profile "$(python3 -c 'import json,sys; print(json.dumps({"folder": sys.argv[1], "fileName": sys.argv[2], "contents": "local diff = {}\nreturn diff\n"}))' "$folder" "$name")" |
    tr -d '\r' >"$work/write1.json" || return 1
  exe invoke write_profile "$(python3 -c 'import json,sys; print(json.dumps({"folder": sys.argv[1], "fileName": sys.argv[2], "contents": "local diff = {[\"x\"] = 1}\nreturn diff\n"}))' "$folder" "$name")" |
    tr -d '\r' >"$work/write2.json" || return 1
  cat "$work/write1.json" "$work/write2.json"
  [[ "$(cat "$input/$name")" == *'["x"] = 1'* ]] || { echo "the new profile is not in place"; return 1; }
  [[ "$(cat "$input/$name.backup")" == *'local diff = {}'* ]] || { echo "no .backup of the first profile"; return 1; }
  expect_json "write_profile: written with Windows paths, the earlier file kept as .backup" "$work/write2.json" \
    "$(python3 -c 'import json, sys; print(json.dumps(sys.argv[1]))' "$folder\\$name")"
}

# A `stickwise` in $work/bin that runs the Windows program under Wine, for
# the end-to-end harness, which starts BUILD_DIR/stickwise.
wine_wrapper() {
  mkdir -p "$work/bin"
  printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$wine" "$win/stickwise.exe" >"$work/bin/stickwise"
  chmod +x "$work/bin/stickwise"
}
# Browser mode driven by headless Chromium on this machine.
serve_page() {
  wine_wrapper
  node tests/windows/serve.e2e.mjs "$work/bin"
}

# Window mode, with a stand-in for the browser that hands the address to
# headless Chromium.
window_mode() {
  wine_wrapper
  x86_64-w64-mingw32-gcc-posix -O1 -o "$work/browser_stand_in.exe" tests/windows/browser_stand_in.c || return 1
  STICKWISE_STAND_IN="$work/browser_stand_in.exe" node tests/windows/window.e2e.mjs "$work/bin"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
step "unit tests" unit_tests
step "catalogue and commands as on Linux" commands_match
step "registry discovery" discovery
step "profile saved with its backup" profile_backup
step "browser mode in Chromium" serve_page
step "window mode" window_mode

echo
if ((${#failed[@]})); then
  echo "wine: FAILED: ${failed[*]}"
  exit 1
fi
echo "wine: all Windows checks passed."
