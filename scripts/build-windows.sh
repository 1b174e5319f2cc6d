#!/usr/bin/env bash
# Cross-builds Quorvane for 64-bit Windows with Debian's MinGW-w64, then makes the NSIS installer and a portable zip.
#
# The libraries (zlib, libzip, pugixml, ICU's common library, nlohmann-json, GoogleTest, qtbase) are built for Windows
# from Debian's own source packages, once, into a cache folder outside the checkout, one prefix per library keyed by
# its source version; later runs reuse them.
#
#   scripts/build-windows.sh              libraries (first time), Quorvane with the window, installer, zip
#   scripts/build-windows.sh --no-qt      no qtbase: core, console, tool and tests only (what CI builds)
#   scripts/build-windows.sh --deps-only  only the libraries
#   scripts/build-windows.sh --test       also run the Windows test suite and the Wine checks afterwards
#
# Environment: QUORVANE_WINDOWS_CACHE (cache folder), QUORVANE_WINDOWS_QT=0 (same as --no-qt),
#              QUORVANE_WINDOWS_BUILD (build folder, default build-windows), JOBS (parallel jobs, default nproc),
#              QUORVANE_WINDOWS_NICE (priority of the builds, default 10), QUORVANE_WINDOWS_BUILD_TYPE (default
#              Release).
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
root=$PWD

with_qt=${QUORVANE_WINDOWS_QT:-1}
deps_only=0
only="" # --deps-only=NAME,...: build just these libraries (for working on one recipe)
run_tests=0
for arg in "$@"; do
    case $arg in
        --no-qt) with_qt=0 ;;
        --deps-only) deps_only=1 ;;
        --deps-only=*) deps_only=1; only=${arg#--deps-only=} ;;
        --test) run_tests=1 ;;
        *) echo "build-windows.sh: unknown option $arg" >&2; exit 2 ;;
    esac
done

cache=${QUORVANE_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvane-windows}
build=${QUORVANE_WINDOWS_BUILD:-$root/build-windows}
jobs=${JOBS:-$(nproc)}
# Release for what is shipped; QUORVANE_WINDOWS_BUILD_TYPE=None builds unoptimised, faster, for trying things out.
build_type=${QUORVANE_WINDOWS_BUILD_TYPE:-Release}
# The builds run at low priority, so a machine shared with other work stays responsive.
niceness=${QUORVANE_WINDOWS_NICE:-10}
triple=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64-x86_64.cmake
# Bump when a recipe below changes, so the cache builds that library again.
recipe=1

scripts/install-deps.sh windows
mkdir -p "$cache/src"

log() { echo "[build-windows] $*"; }

# Versions of a Debian source package the archive offers, newest first.
source_versions() {
    apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -u |
        while read -r v; do echo "$v"; done | {
        mapfile -t all
        # Insertion sort with dpkg's ordering (a handful of versions at most).
        local sorted=() v i
        for v in "${all[@]}"; do
            for ((i = 0; i < ${#sorted[@]}; i++)); do
                if dpkg --compare-versions "$v" gt "${sorted[i]}"; then break; fi
            done
            sorted=("${sorted[@]:0:i}" "$v" "${sorted[@]:i}")
        done
        printf '%s\n' "${sorted[@]}"
    }
}

# Safe characters for a folder name from a Debian version (epoch colon, tilde, plus).
key() { echo "$1" | tr ':~+' '__-'; }

# Unpacks a Debian source package (Debian's patches applied) once; prints its folder, or fails.
unpacked_source() { # package version
    local pkg=$1 version=$2 dir
    dir="$cache/src/$1_$(key "$2")"
    if [ ! -f "$dir/.unpacked" ]; then
        rm -rf "$dir" "$dir.tmp"
        mkdir -p "$dir.tmp"
        if ! (cd "$dir.tmp" && apt-get source -qq --only-source "$pkg=$version" >&2); then
            rm -rf "$dir.tmp"
            return 1
        fi
        local tree
        tree=$(find "$dir.tmp" -mindepth 1 -maxdepth 1 -type d -print -quit)
        mv "$tree" "$dir"
        rm -rf "$dir.tmp"
        touch "$dir/.unpacked"
    fi
    echo "$dir"
}

# Builds library NAME from source package PKG into "$cache/NAME-{version}-{suffix}" with the function BUILDER
# (called as BUILDER source-dir prefix) unless that prefix is complete already. A cached build of any offered
# version is used as it is; otherwise the newest version that downloads is built. Sets dep_prefix.
dep() { # name package suffix builder
    local name=$1 pkg=$2 suffix=$3 builder=$4 v versions
    mapfile -t versions < <(source_versions "$pkg")
    if [ "${#versions[@]}" = 0 ]; then
        echo "build-windows.sh: no source package $pkg (is there a deb-src entry? scripts/install-deps.sh windows adds it)" >&2
        exit 1
    fi
    for v in "${versions[@]}"; do
        dep_prefix="$cache/$name-$(key "$v")-$suffix"
        if [ -f "$dep_prefix/.done" ]; then
            add_prefix "$dep_prefix"
            return
        fi
    done
    local src=""
    for v in "${versions[@]}"; do
        if src=$(unpacked_source "$pkg" "$v"); then break; fi
        log "source of $pkg $v did not download; trying an older one"
        src=""
    done
    if [ -z "$src" ]; then
        echo "build-windows.sh: could not download the source of $pkg" >&2
        exit 1
    fi
    dep_prefix="$cache/$name-$(key "$v")-$suffix"
    log "building $name $v"
    built_any=1
    local started; started=$(date +%s)
    "$builder" "$src" "$dep_prefix"
    touch "$dep_prefix/.done"
    log "$name built in $(( $(date +%s) - started )) s"
    add_prefix "$dep_prefix"
}

cmake_dep() { # source-dir prefix cmake-options...
    local src=$1 prefix=$2; shift 2
    local work="$prefix.build"
    rm -rf "$work" "$prefix"
    cmake -S "$src" -B "$work" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DQUORVANE_WINDOWS_PREFIXES="$prefixes" "$@" >"$prefix.log" 2>&1 ||
        { tail -n 30 "$prefix.log"; exit 1; }
    nice -n "$niceness" cmake --build "$work" -j"$jobs" >>"$prefix.log" 2>&1 || { tail -n 30 "$prefix.log"; exit 1; }
    cmake --install "$work" >>"$prefix.log" 2>&1 || { tail -n 30 "$prefix.log"; exit 1; }
    rm -rf "$work" "$prefix.log"
}

prefixes=""
add_prefix() { prefixes=${prefixes:+$prefixes;}$1; }

deps_started=$(date +%s)
built_any=0

build_zlib() {
    # Debian's repack leaves out zlib's win32 folder; the DLL's resource script only holds version texts.
    if [ ! -f "$1/win32/zlib1.rc" ]; then
        mkdir -p "$1/win32"
        printf '1 VERSIONINFO\nFILEVERSION 1,0,0,0\nBEGIN\nEND\n' >"$1/win32/zlib1.rc"
    fi
    cmake_dep "$1" "$2"
}
dep_zlib() { dep zlib zlib "r$recipe" build_zlib; zlib_prefix=$dep_prefix; }

# Only deflate (zlib) and the Windows system crypto: no bzip2, lzma, zstd, no tools, docs or tests.
build_libzip() {
    cmake_dep "$1" "$2" -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_COMMONCRYPTO=OFF \
        -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF \
        -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF -DZLIB_ROOT="$zlib_prefix"
}
dep_libzip() { dep libzip libzip "r$recipe-$(basename "$zlib_prefix")" build_libzip; }

build_pugixml() { cmake_dep "$1" "$2" -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF; }
dep_pugixml() { dep pugixml pugixml "r$recipe" build_pugixml; }

build_json() { cmake_dep "$1" "$2" -DJSON_BuildTests=OFF -DJSON_Install=ON; }
dep_json() { dep nlohmann-json nlohmann-json3 "r$recipe" build_json; }

build_gtest() { cmake_dep "$1" "$2" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -DBUILD_SHARED_LIBS=OFF; }
dep_gtest() { dep googletest googletest "r$recipe" build_gtest; }

# ICU: the four files of its common library ("uc") behind the properties we ask for (white space, digits: their
# tables are compiled in, so no ICU data file is needed) and U8_NEXT, as one small DLL. ICU's own build cannot
# cross-compile without first building all of ICU for the build machine, and its whole common library is ~200
# large files, which the two cores here would take long over; cmake/icu-uc compiles just these.
build_icu() { cmake_dep "$root/cmake/icu-uc" "$2" -DICU_SOURCE_DIR="$1/source"; }
dep_icu() { dep icu-uc icu "r$recipe-ea" build_icu; }

# qtbase: Core, Gui, Widgets, Test and the windows platform plugin; no OpenGL, network, SQL or D-Bus. Debian's
# repack leaves out the wintab headers, so tablet events stay off.
build_qt() {
    local src=$1 prefix=$2 work="$2.build"
    log "qtbase takes long on two cores"
    # A build that was interrupted after configuring carries on where it stopped (make skips what is done).
    if [ ! -f "$work/.configured" ]; then
        rm -rf "$work" "$prefix"
        mkdir -p "$work"
        (cd "$work" && "$src/configure" -prefix "$prefix" -opensource -confirm-license \
            -xplatform win32-g++ -device-option CROSS_COMPILE=$triple- -release -shared \
            -nomake examples -nomake tests -no-opengl -no-dbus -no-icu -qt-zlib -qt-pcre -qt-libpng -no-libjpeg \
            -no-feature-network -no-feature-sql -no-feature-tabletevent >"$work/configure.log" 2>&1) ||
            { tail -n 40 "$work/configure.log"; exit 1; }
        touch "$work/.configured"
    else
        log "carrying on with the interrupted qtbase build in $work"
        # A compiler killed mid-way can leave an empty or cut object file that make takes as done.
        find "$work" -name '*.o' -print0 | while IFS= read -r -d '' object; do
            $triple-nm "$object" >/dev/null 2>&1 || nm "$object" >/dev/null 2>&1 || rm -f "$object"
        done
    fi
    (cd "$work" && nice -n "$niceness" make -j"$jobs" >>"$work/make.log" 2>&1 && make install >>"$work/make.log" 2>&1) ||
        { tail -n 40 "$work/make.log"; exit 1; }
    rm -rf "$work"
}
dep_qt() { dep qtbase qtbase-opensource-src "r$recipe" build_qt; qt_prefix=$dep_prefix; }

qt_prefix=""
wanted=(zlib libzip pugixml json gtest icu)
if [ "$with_qt" = 1 ]; then wanted+=(qt); fi
for dep in "${wanted[@]}"; do
    if [ -z "$only" ] || [[ ",$only," == *",$dep,"* ]]; then "dep_$dep"; fi
done
if [ "$built_any" = 1 ]; then
    log "libraries built in $(( ($(date +%s) - deps_started) / 60 )) min $(( ($(date +%s) - deps_started) % 60 )) s"
else
    log "libraries reused from $cache"
fi
echo "$prefixes" >"$cache/prefixes${qt_prefix:+-qt}.txt"
if [ "$deps_only" = 1 ]; then exit 0; fi

# --- Quorvane itself, cross-built.
version=$(sed -n 's/^project(quorvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
log "building Quorvane $version for Windows in $build"
started=$(date +%s)
has_gui=OFF
[ "$with_qt" = 1 ] && has_gui=ON
# CMake keeps the libraries it found in its cache: when a library was rebuilt into a new folder, or the window is
# switched on or off, configure afresh.
if [ -f "$build/CMakeCache.txt" ] && [ "$(cat "$build/.configured-with" 2>/dev/null)" != "$prefixes $has_gui" ]; then
    rm -f "$build/CMakeCache.txt"
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE="$build_type" \
    -DQUORVANE_WINDOWS_PREFIXES="$prefixes" -DHAS_GUI=$has_gui ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER} >/dev/null
echo "$prefixes $has_gui" >"$build/.configured-with"
nice -n "$niceness" cmake --build "$build" -j"$jobs"
log "Quorvane built in $(( $(date +%s) - started )) s"

# --- The staged copy: programs, the DLLs they load (found by reading their import tables), Qt's plugin and texts.
stage="$build/stage/Quorvane"
rm -rf "$build/stage"
cmake --install "$build" --prefix "$stage" >/dev/null

dll_dirs=()
IFS=';' read -r -a prefix_list <<<"$prefixes"
for prefix in "${prefix_list[@]}"; do [ -d "$prefix/bin" ] && dll_dirs+=("$prefix/bin"); done
dll_dirs+=("$(dirname "$($triple-g++-posix -print-file-name=libstdc++-6.dll)")" "/usr/$triple/lib")
[ -n "$qt_prefix" ] && dll_dirs+=("$qt_prefix/bin")

# Copies into the staged folder every DLL that FILE imports and that is not part of Windows, and theirs in turn.
copy_dlls() {
    local name found dir
    for name in $($triple-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'); do
        [ -f "$stage/$name" ] && continue
        found=""
        for dir in "${dll_dirs[@]}"; do
            if [ -f "$dir/$name" ]; then found="$dir/$name"; break; fi
        done
        [ -z "$found" ] && continue # a system DLL
        cp "$found" "$stage/$name"
        copy_dlls "$stage/$name"
    done
}
if [ -n "$qt_prefix" ]; then
    mkdir -p "$stage/platforms" "$stage/styles" "$stage/translations"
    cp "$qt_prefix/plugins/platforms/qwindows.dll" "$stage/platforms/"
    if [ -f "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" ]; then
        cp "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
    fi
    # Qt's own Chinese texts (standard buttons, file choosers); the same files on every system.
    cp /usr/share/qt5/translations/qtbase_zh_CN.qm "$stage/translations/"
    for plugin in "$stage"/platforms/*.dll "$stage"/styles/*.dll; do copy_dlls "$plugin"; done
fi
for program in "$stage/quorvane.exe" "$stage/quorvane-tool.exe"; do
    $triple-strip --strip-unneeded "$program"
    copy_dlls "$program"
done

# --- The portable zip: everything but "defaults", so the copy keeps its data beside the programs.
out="$build/dist"
rm -rf "$out"
mkdir -p "$out"
portable="$build/stage/portable/Quorvane-$version"
mkdir -p "$(dirname "$portable")"
cp -r "$stage" "$portable"
rm -rf "$portable/defaults"
# A build without the window is marked as such, so it is never taken for the real thing.
flavour=""
[ "$with_qt" = 1 ] || flavour="-console-only"
zip_file="$out/Quorvane-$version$flavour-portable.zip"
(cd "$build/stage/portable" && zip -qr9 "$zip_file" "Quorvane-$version")

# --- The installer. Its file lists are written from the staged folder.
installer="$out/Quorvane-$version$flavour-setup.exe"
files_nsh="$build/stage/install.nsh"
unfiles_nsh="$build/stage/uninstall.nsh"
: >"$files_nsh"
: >"$unfiles_nsh"
while IFS= read -r dir; do
    rel=${dir#"$stage"}
    echo "SetOutPath \"\$INSTDIR${rel//\//\\}\"" >>"$files_nsh"
    find "$dir" -maxdepth 1 -type f | sort | while IFS= read -r file; do
        echo "File \"$file\"" >>"$files_nsh"
        rel_file=${file#"$stage"}
        echo "Delete \"\$INSTDIR${rel_file//\//\\}\"" >>"$unfiles_nsh"
    done
done < <(find "$stage" -type d | sort)
# Folders last, deepest first, and only when empty.
find "$stage" -mindepth 1 -type d | sort -r | while IFS= read -r dir; do
    rel=${dir#"$stage"}
    echo "RMDir \"\$INSTDIR${rel//\//\\}\"" >>"$unfiles_nsh"
done
icon="$build/packaging/windows/quorvane.ico"
makensis -V2 -DVERSION="$version" -DOUTFILE="$installer" -DFILES="$files_nsh" -DUNFILES="$unfiles_nsh" \
    -DICON="$icon" packaging/windows/quorvane.nsi

if [ "$run_tests" = 1 ]; then
    scripts/test-windows.sh "$build"
    # The window under Wine on a virtual display (qtbase is not built in CI, so it is checked here).
    if [ -n "$qt_prefix" ]; then
        tests/windows/window_test.sh "$portable" "$build/windows_main_window.png"
    fi
fi

log "installer: $installer ($(du -h "$installer" | cut -f1))"
log "portable:  $zip_file ($(du -h "$zip_file" | cut -f1))"
