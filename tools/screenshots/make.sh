#!/usr/bin/env bash
# Makes the README's pictures (the map, the pre-level popup, a level in
# play) from a headless run of the release build into
# build/release/screenshots/; with --update copies them into
# docs/screenshots/, the pictures the README shows.
#
#   tools/screenshots/make.sh [--update]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

update=0
case "${1:-}" in
    --update) update=1 ;;
    "") ;;
    *) echo "usage: $0 [--update]" >&2; exit 2 ;;
esac

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target readme_screenshots
out=build/release/screenshots
rm -rf "$out"
# No display and no sound device: the run needs neither.
DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    build/release/tools/screenshots/readme_screenshots "$out"
if ((update)); then
    mkdir -p docs/screenshots
    cp "$out"/*.png docs/screenshots/
    echo "copied into docs/screenshots/"
fi
