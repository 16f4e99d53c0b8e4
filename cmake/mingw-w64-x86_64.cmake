# Cross build for 64-bit Windows with Debian's MinGW-w64 (POSIX thread model, so std::thread
# and std::mutex work). Everything is linked statically: the executables import only system
# DLLs and run on a Windows machine with nothing beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C library's printf family: MinGW's own, which rounds exactly as glibc does, instead of
# msvcrt's, so numbers in result files come out the same on both systems.
# GCC does not align the stack to 32 bytes on Win64 (GCC bug 54412), so the assembler turns
# aligned vector moves into unaligned ones (binutils >= 2.38): AVX spills cannot fault.
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1 -Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1 -Wa,-muse-unaligned-vector-move")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine when CMake or CTest needs to execute them.
find_program(ORV_WINE NAMES wine64 wine)
if(ORV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORV_WINE})
endif()
