#!/usr/bin/env bash
# Saves the fixture thread (tests/fixtures/parse/pages) with the real program
# and takes a screenshot of its first saved page with headless Chromium, to
# check by eye that a saved page reads well offline: posts, pictures from the
# "image" folder, our stylesheets. Not part of the test suite.
#
#   tests/browser/screenshot.sh [OUT.png] [SAVED-PAGE.html]
#
# OUT.png defaults to docs/saved-page.png. With SAVED-PAGE.html the program
# is not run and that page is shot as it is. SKARROW_BUILD_DIR names the
# build folder holding the program (default: build). SKARROW_SHOT chooses the
# saved file: "first" (default: page 1), "second" (page 2, between its
# neighbours in the navigation bar) or "index" (the thread's index page);
# SKARROW_SHOT_SIZE the window (default 1000,1400).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${SKARROW_BUILD_DIR:-$root/build}
out_png=$(realpath -m "${1:-$root/docs/saved-page.png}")
page=${2:-}

if ! command -v chromium >/dev/null 2>&1; then
    echo "installing chromium..." >&2
    apt-get install -y chromium >/dev/null
fi

work=$(mktemp -d)
server_pid=
cleanup() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

if [ -z "$page" ]; then
    # The program reads config.ini and the stylesheets from its own folder:
    # run a copy in a folder of its own.
    cp "$build/skarrow" "$work/skarrow"
    cp "$root"/res/*.css "$work/"
    mkdir "$work/saved"
    cat >"$work/config.ini" <<INI
[general]
save_dir=$work/saved
only_lz=0
dw_image=1
only_text=0
[advanced]
create_dir=0
local_style=1
INI
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    python3 -m http.server --bind 127.0.0.1 --directory "$root/tests/fixtures/parse/pages" "$port" \
        >"$work/server.log" 2>&1 &
    server_pid=$!
    for _ in $(seq 50); do
        if python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/t1.html')" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
    (cd "$work" && ./skarrow --grab "http://127.0.0.1:$port/t1.html")
    stem="$work/saved/江南旧梦：外婆的小镇_闲聊茶馆_Ombrel社区"
    case "${SKARROW_SHOT:-first}" in
    second) page="${stem}_2.html" ;;
    index) page="${stem}_目录.html" ;;
    *) page="${stem}.html" ;;
    esac
    echo "saved:" >&2
    (cd "$work/saved" && find . -type f | sort) >&2
fi

mkdir -p "$(dirname "$out_png")"
profile=$(mktemp -d -p "$work")
chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$profile" --screenshot="$out_png" --window-size="${SKARROW_SHOT_SIZE:-1000,1400}" \
    "file://$(realpath "$page")" 2>"$work/chromium.log" || {
    cat "$work/chromium.log" >&2
    exit 1
}
echo "screenshot: $out_png" >&2
