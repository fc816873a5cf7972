#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (leak checks included) and runs the whole test suite under them. Any
# report fails the run. Build folder: build-asan, the "sanitize" preset
# (SKARROW_SANITIZE_BUILD overrides the folder).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build="${SKARROW_SANITIZE_BUILD:-build-asan}"
start=$(date +%s)

# The preset builds at -O1, which keeps the instrumented tests quick without
# hiding the stack traces, and with -Wno-maybe-uninitialized: with the
# sanitizers g++ 12 warns falsely inside the standard library (std::regex,
# std::function); the ordinary build keeps the warning.
cmake --preset sanitize -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)"
built=$(date +%s)

# Leaks inside the system libraries the program loads (fontconfig, the
# graphics and theme plug-ins of the GUI toolkit) are theirs, not ours.
supp="$(mktemp)"
asan_supp="$(mktemp)"
trap 'rm -f "$supp" "$asan_supp"' EXIT
# strict_string_checks reads the whole string a strndup is given; the X
# keyboard library hands it a counted buffer without a NUL (legal), when a
# window opens on a real X server (the Xvfb tests).
cat >"$asan_supp" <<'SUPP'
interceptor_via_lib:libxkbcommon-x11.so
SUPP
cat >"$supp" <<'SUPP'
leak:libfontconfig.so
leak:libdbus-1.so
leak:libglib-2.0.so
leak:libgobject-2.0.so
leak:libQt6Gui.so
leak:libQt6Core.so
leak:libQt6Widgets.so
leak:/usr/lib/x86_64-linux-gnu/qt6/plugins/
SUPP
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:strict_init_order=1:suppressions=$asan_supp"
export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 600
end=$(date +%s)
echo "sanitizer build $((built - start)) s, tests $((end - built)) s"
