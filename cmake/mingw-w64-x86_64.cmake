# Cross build for 64-bit Windows with Debian's mingw-w64 (the `windows` preset).
# The posix thread model: the win32 one has no std::mutex or std::thread, which
# GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(WENDLOW_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${WENDLOW_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WENDLOW_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${WENDLOW_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${WENDLOW_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs that run by themselves under Wine: no libstdc++, libgcc or winpthread DLL
# to find beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
