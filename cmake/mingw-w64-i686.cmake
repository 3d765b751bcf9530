# Toolchain for the 32-bit Windows DLLs: mingw-w64 for i686 with the posix
# thread model (GCC 12's win32 model has no std::mutex). Use with
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(DVR_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${DVR_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DVR_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${DVR_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${DVR_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine.
find_program(DVR_WINE wine)
if(DVR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DVR_WINE})
endif()
