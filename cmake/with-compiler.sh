#!/bin/sh
# A compiler launcher (CMake's <LANG>_COMPILER_LAUNCHER and <LANG>_LINKER_LAUNCHER) that runs
# another compiler of the same make in place of the one CMake chose for the project, with the
# same arguments. matcher/CMakeLists.txt uses it to build Bregexp.dll with the win32 thread model.
#
#   with-compiler.sh COMPILER PROJECT_COMPILER ARGUMENTS...
compiler=$1
shift 2
exec "$compiler" "$@"
