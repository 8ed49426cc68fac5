# Cross-compiles for 32-bit Windows with Debian's mingw-w64 i686 toolchain.
# The posix thread model gives the C++ runtime std::thread and std::mutex (GoogleTest needs
# them); everything is linked statically so that the program, the library and the tests import
# only system DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(_prefix i686-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${_prefix}-gcc-posix ${_prefix}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${_prefix}-g++-posix ${_prefix}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_prefix}-windres REQUIRED)
# The same compiler for the win32 thread model, for Bregexp.dll alone (matcher/CMakeLists.txt):
# the posix model's thread runtime in a DLL leaves memory and a TLS slot behind at every unload.
find_program(QUELVANE_CXX_WIN32_THREADS NAMES ${_prefix}-g++-win32 REQUIRED)
set(CMAKE_FIND_ROOT_PATH /usr/${_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
