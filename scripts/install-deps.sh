#!/usr/bin/env bash
# Installs the Debian packages a build (and, with "test", the test suite) needs; skips what is already there.
set -euo pipefail

# qttranslations5-l10n: Qt's own texts (standard buttons, file choosers) in Chinese.
packages=(cmake ninja-build g++ pkg-config qtbase5-dev qttranslations5-l10n libzip-dev libpugixml-dev nlohmann-json3-dev
          libicu-dev libxcb1-dev)
if [ "${1:-}" = "test" ]; then
    # python3-openpyxl and libreoffice-calc-nogui make and convert the workbooks of the sheet tests; man-db and
    # groff-base format the manual pages in the packaging tests; ccache keeps compiled files between test runs.
    packages+=(googletest libgtest-dev clang libclang-rt-14-dev xvfb xauth libreoffice-writer-nogui poppler-utils lintian
               fonts-wqy-microhei python3-openpyxl libreoffice-calc-nogui man-db groff-base ccache)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
