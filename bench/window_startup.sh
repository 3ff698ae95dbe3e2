#!/usr/bin/env bash
# Start-up time of the desktop window: from the start of the process to the
# answer of the page's first bridge call, as the program reports it in
# --smoke-test mode ("bridge ok: NAME in N ms"). All runs share one virtual X
# server, so its own start-up is not counted. Goal: a median under 1000 ms.
#
# Usage: bench/window_startup.sh BUILD_DIR [RUNS=7]
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: $0 BUILD_DIR [RUNS=7]" >&2
  exit 2
fi
program="$(cd "$1" && pwd)/stickwise"
runs=${2:-7}
if [[ ! -x "$program" ]]; then
  echo "window_startup: $program is not built" >&2
  exit 2
fi
if ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
  echo "window_startup: RUNS must be a positive whole number, not $runs" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# The loop runs inside one xvfb-run; each run prints its figure in ms.
cat >"$work/runs.sh" <<'INNER'
set -euo pipefail
program=$1 runs=$2 work=$3
for ((i = 1; i <= runs; i++)); do
  mkdir -p "$work/data$i" "$work/home$i"
  if ! HOME="$work/home$i" timeout 60 "$program" --smoke-test \
      --data-dir "$work/data$i" >"$work/out$i" 2>"$work/err$i"; then
    echo "window_startup: run $i failed:" >&2
    cat "$work/out$i" "$work/err$i" >&2
    exit 1
  fi
  ms=$(sed -n 's/^bridge ok: .* in \([0-9][0-9]*\) ms$/\1/p' "$work/out$i" | head -n 1)
  if [[ -z $ms ]]; then
    echo "window_startup: run $i printed no start-up time:" >&2
    cat "$work/out$i" >&2
    exit 1
  fi
  echo "$ms"
done
INNER

xvfb-run -a -s '-screen 0 1600x1100x24' \
  bash "$work/runs.sh" "$program" "$runs" "$work" >"$work/times"

i=0
while read -r ms; do
  i=$((i + 1))
  echo "run $i: $ms ms"
done <"$work/times"
median=$(sort -n "$work/times" | awk '{ v[NR] = $1 } END {
  if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }')
echo "median: $median ms over $runs runs (goal: under 1000 ms)"
