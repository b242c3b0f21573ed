# Cross-compiling for Windows x86-64 with Debian's mingw-w64 (POSIX threads: std::jthread and
# std::mutex need them). Libraries are searched only in the mingw sysroot and in the folders
# given in CMAKE_FIND_ROOT_PATH (the dependency prefix), never among the host's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LANEWATCH_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${LANEWATCH_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LANEWATCH_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${LANEWATCH_MINGW}-windres)
set(CMAKE_ASM_COMPILER ${LANEWATCH_MINGW}-gcc-posix)

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${LANEWATCH_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
