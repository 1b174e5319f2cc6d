# Cross-build for 64-bit Windows with Debian's MinGW-w64 (posix threading variant).
# Libraries built for Windows live in prefixes listed in QUORVANE_WINDOWS_PREFIXES (a CMake list; scripts/build-windows.sh
# passes it on the command line or in the environment).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)
set(CMAKE_AR ${MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT QUORVANE_WINDOWS_PREFIXES AND DEFINED ENV{QUORVANE_WINDOWS_PREFIXES})
    set(QUORVANE_WINDOWS_PREFIXES "$ENV{QUORVANE_WINDOWS_PREFIXES}")
endif()
# try_compile projects see the toolchain file again; hand the prefixes on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUORVANE_WINDOWS_PREFIXES)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE} ${QUORVANE_WINDOWS_PREFIXES})
set(CMAKE_PREFIX_PATH ${QUORVANE_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must only see the Windows libraries.
set(pc_dirs "")
foreach(prefix IN LISTS QUORVANE_WINDOWS_PREFIXES)
    list(APPEND pc_dirs "${prefix}/lib/pkgconfig")
endforeach()
string(REPLACE ";" ":" pc_dirs "${pc_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${pc_dirs}")
set(ENV{PKG_CONFIG_PATH} "")

# Windows programs built here run under Wine: ctest and gtest discovery go through this launcher.
string(REPLACE ";" ":" wine_prefixes "${QUORVANE_WINDOWS_PREFIXES}")
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh;--prefixes=${wine_prefixes}")
