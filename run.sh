#!/usr/bin/env bash
# Installs what is missing, builds the release program and runs it.
# Arguments go to the program: ./run.sh --headless --frames 120
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
tools/setup/ensure-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target app
exec build/release/app/quillory "$@"
