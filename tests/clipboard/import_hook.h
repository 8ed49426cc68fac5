// Redirects one function that this test program imports from a system DLL to a replacement, by
// rewriting the program's own import address table, and puts the original back on destruction.
//
// The code under test is linked into the test program, so its calls go through that table: a
// test can count the global memory blocks it allocates and frees, or make one platform call
// fail, with no hook in the production code. Calls made inside the system DLLs are not affected.
#pragma once

#include <windows.h>

class ImportHook {
 public:
  // dll as it is named in the import table (e.g. "KERNEL32.dll", compared without case).
  ImportHook(const char* dll, const char* function, void* replacement);
  ~ImportHook();
  ImportHook(const ImportHook&) = delete;
  ImportHook& operator=(const ImportHook&) = delete;

  bool installed() const { return slot_ != nullptr; }
  // The function the table pointed at before; call it to pass a call on.
  void* original() const { return original_; }

 private:
  void** slot_ = nullptr;
  void* original_ = nullptr;
};
