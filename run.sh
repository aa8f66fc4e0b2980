#!/usr/bin/env bash
# Installs what is missing, builds the release program and runs it.
# Arguments go to the program: ./run.sh --headless --frames 120
#
# The package check and the configure step take about a second, so they run
# only when their inputs changed: build/release/.run-stamp holds the hash of
# the package list and the presets from the last time both succeeded (delete
# it to force them). The build re-configures by itself when a CMakeLists.txt
# changes.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
stamp=build/release/.run-stamp
inputs=$(cat tools/setup/debian-packages.txt CMakePresets.json | sha256sum | cut -d' ' -f1)
if [ ! -f build/release/build.ninja ] || [ "$(cat "$stamp" 2>/dev/null)" != "$inputs" ]; then
  tools/setup/ensure-deps.sh
  cmake --preset release >/dev/null
  echo "$inputs" >"$stamp"
fi
cmake --build --preset release -j "$(nproc)" --target app
exec build/release/app/quillory "$@"
