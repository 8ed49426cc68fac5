// Included before every source of the build without exceptions (memory_guard.h says why the
// Windows library is built so). libstdc++ declares its strings and a few other templates extern:
// their code then comes from its own archive, compiled with exceptions, and linking it brings the
// unwinder back in. With the declarations off, the compiler makes that code in the library
// itself, without exceptions, and the few throws in it go to memory_guard_tracked.cpp.
#ifndef QUELVANE_MATCHER_NO_EXTERN_TEMPLATES_H
#define QUELVANE_MATCHER_NO_EXTERN_TEMPLATES_H

#include <bits/c++config.h>
#undef _GLIBCXX_EXTERN_TEMPLATE
#define _GLIBCXX_EXTERN_TEMPLATE 0

#endif
