#!/usr/bin/env bash
# Times `stickwise profile roundtrip` (read + write of a profile) against
# `luac5.1 -p` (parse only) on the same generated 2,000-entry profile with
# axis filters, interleaving the runs, and prints the medians and their
# ratio. The goal: the round trip at least as fast as luac5.1 -p.
#
#   bench/profile_vs_luac.sh BUILD_DIR [RUNS]
#
# BUILD_DIR holds the stickwise program and the stickwise_bench program,
# which writes the profile text (the same text bench/profile_bench.cpp
# measures). RUNS defaults to 21.
set -euo pipefail

build="${1:?usage: profile_vs_luac.sh BUILD_DIR [RUNS]}"
runs="${2:-21}"
program="$build/stickwise"
bench="$build/stickwise_bench"
source "$(dirname "$0")/timing.sh"
[[ -x "$program" ]] || { echo "no program at $program" >&2; exit 1; }
[[ -x "$bench" ]] || { echo "no benchmark program at $bench" >&2; exit 1; }
command -v luac5.1 >/dev/null || { echo "luac5.1 is not installed" >&2; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
file="$tmp/Generated Stick {00000000-0000-0000-0000-000000000000}.diff.lua"
"$bench" --write-profile-fixture "$file"

# Both must accept the text, and the round trip must give it back.
luac5.1 -p "$file"
"$program" profile roundtrip "$file" >"$tmp/back.lua"
cmp -s "$file" "$tmp/back.lua" || { echo "roundtrip changed the text" >&2; exit 1; }

ours=()
theirs=()
"$program" profile roundtrip "$file" >/dev/null  # warm the caches
luac5.1 -p "$file"
for ((i = 0; i < runs; i++)); do
  ours+=("$(time_us "$program" profile roundtrip "$file")")
  theirs+=("$(time_us luac5.1 -p "$file")")
done

m_ours="$(median "${ours[@]}")"
m_theirs="$(median "${theirs[@]}")"
bytes="$(wc -c <"$file")"

awk -v b="$bytes" -v o="$m_ours" -v t="$m_theirs" -v n="$runs" 'BEGIN {
  printf "profile: %d bytes, %d runs each\n", b, n
  printf "stickwise profile roundtrip: median %.2f ms (%.1f MB/s)\n", o / 1000, b / o
  printf "luac5.1 -p:                  median %.2f ms (%.1f MB/s)\n", t / 1000, b / t
  printf "ratio (luac time / roundtrip time): %.2f  (goal: at least 1)\n", t / o
}'
