#!/usr/bin/env bash
# Makes the window screenshots in docs/screenshots under a virtual X server, with sample projects and templates
# and the real generation engine. Needs the packages xvfb, xauth and fonts-wqy-microhei (scripts/install-deps.sh test).
# BUILD_DIR chooses the build folder (default build/full, the one scripts/test.sh uses).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/full}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target gui_screenshot
xvfb-run -a -s "-screen 0 1280x1024x24" \
    env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$build/tests/gui/gui_screenshot" docs/screenshots
ls -l docs/screenshots
