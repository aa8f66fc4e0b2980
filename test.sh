#!/usr/bin/env bash
# Installs what is missing, builds every target with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test, then builds the benchmarks.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
tools/setup/ensure-deps.sh

jobs=$(nproc)
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs"

# A new machine has only its image's packages and the set-up list's.
image_list=${QL_IMAGE_PACKAGES:-/work/.library/env/packages/installed-cpp.txt}
if [ -r "$image_list" ]; then
  tools/setup/check-setup.sh "$image_list" build/debug
else
  echo "set-up check skipped: no machine image package list at $image_list"
fi

# The threaded parts again under ThreadSanitizer.
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" --target threaded_tests
ctest --preset tsan -j "$jobs"

# Benchmarks are built (not timed) so they never rot.
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target benchmarks app

# The release program played in a real window on a virtual X display
# (tests/window, driven with xdotool).
cmake --build --preset release -j "$jobs" --target window_tests
ctest --test-dir build/release -L window --output-on-failure
