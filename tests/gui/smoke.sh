#!/usr/bin/env bash
# Smoke test of the desktop window: opens it under a virtual X server, waits
# until the page's first bridge call has been answered, and keeps a
# screenshot of the window showing the page: the start screen in
# out/screenshots/window.png, then, with --demo, the main window on the demo
# installation in out/screenshots/window-demo.png. A third run binds three
# throttle controls on the demo with a page script (tests/gui/print-sheet.js,
# which tests/e2e/print.e2e.mjs shares) and prints the page through the
# scripted dialog answer into a PDF, which must hold the same pages and
# texts as the browser's; its screenshot is out/screenshots/window-print.png.
#
# Usage: tests/gui/smoke.sh BUILD_DIR
#
# Sanitizer builds: GTK and WebKit keep memory until exit by design, so leak
# checking is turned off (ASAN_OPTIONS=detect_leaks=0); every other
# AddressSanitizer and UBSan check stays on.
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build_dir=$(cd "$1" && pwd)
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
program="$build_dir/stickwise"
if [[ ! -x "$program" ]]; then
  echo "smoke: $program is not built" >&2
  exit 2
fi

shots="$repo/out/screenshots"
mkdir -p "$shots"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# smoke NAME SCREENSHOT [OPTION...]: one run of the window.
smoke() {
  local name=$1 screenshot=$2
  shift 2
  local run="$work/$name"
  mkdir -p "$run/data" "$run/home"
  rm -f "$screenshot"
  local status=0
  # A home of its own: the run leaves nothing in the user's folders.
  HOME="$run/home" STICKWISE_SCREENSHOT="$screenshot" \
    timeout 60 xvfb-run -a -s '-screen 0 1600x1100x24' \
    "$program" --smoke-test --data-dir "$run/data" "$@" \
    >"$run/stdout" 2>"$run/stderr" || status=$?

  fail() {
    echo "smoke ($name): FAILED: $1" >&2
    echo "--- stdout" >&2
    cat "$run/stdout" >&2
    echo "--- stderr" >&2
    cat "$run/stderr" >&2
    exit 1
  }

  if [[ $status -eq 124 ]]; then
    fail "the window did not quit within 60 s"
  elif [[ $status -ne 0 ]]; then
    fail "the program exited with status $status"
  fi
  grep -q '^bridge ok:' "$run/stdout" || fail "no bridge call was answered"
  [[ -s "$screenshot" ]] || fail "no screenshot was written"

  grep '^bridge ok:' "$run/stdout"
  echo "smoke ($name): ok; screenshot in ${screenshot#"$repo"/}"
}

smoke start "$shots/window.png"
smoke demo "$shots/window-demo.png" --demo

pdf="$work/sheet.pdf"
printf '["%s"]\n' "$pdf" >"$work/print-answers.json"
export STICKWISE_SMOKE_SCRIPT="$repo/tests/gui/print-sheet.js"
smoke print "$shots/window-print.png" --demo \
  --script-dialogs "$work/print-answers.json"
unset STICKWISE_SMOKE_SCRIPT

print_fail() {
  echo "smoke (print): FAILED: $1" >&2
  cat "$work/print/stdout" "$work/print/stderr" >&2
  exit 1
}
[[ -s "$pdf" ]] || print_fail "no PDF was printed"
cp "$pdf" "$shots/window-print.pdf"
pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
[[ "$pages" == 2 ]] || print_fail "the sheet of two pictures printed on $pages pages"
text=$(pdftotext -layout "$pdf" -)
# The texts the browser's print check finds, the bound commands' names
# among them; and nothing of the window around the sheet.
mapfile -t names < <(grep '^page script:' "$work/print/stdout" |
  grep -o '"name":"[^"]*"' | sed 's/^"name":"//; s/"$//')
[[ ${#names[@]} -eq 3 ]] || print_fail "the page script bound ${#names[@]} commands"
for wanted in "F-16C Viper" "3 controls bound" "Logitech-G-X56-throttle-TOP" \
  "Logitech-G-X56-throttle-side" "(4) Button H" "Button E" \
  "Throttle - Y axis" "RTY4" "LAlt + ${names[0]}" "${names[@]}"; do
  grep -qF -- "$wanted" <<<"$text" || print_fail "\"$wanted\" is not on the paper"
done
for unwanted in "Print / PDF" "Export .diff.lua" "Clear all" "All categories"; do
  if grep -qF -- "$unwanted" <<<"$text"; then
    print_fail "\"$unwanted\" is on the paper"
  fi
done
echo "smoke (print): ok; $pages pages in ${shots#"$repo"/}/window-print.pdf"
