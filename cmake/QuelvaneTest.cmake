# Test plumbing shared by every test folder: GoogleTest built from Debian's source package (so
# that it is compiled by the same compiler, with the same sanitizers, for both builds), Wine as
# the emulator of the Windows build, and one helper to declare a GoogleTest program.
if(NOT QUELVANE_TESTS)
  return()
endif()

set(QUELVANE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source tree")
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${QUELVANE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

include(GoogleTest)

if(WIN32)
  set(QUELVANE_TEST_PREFIX "win/")
  set(QUELVANE_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(QUELVANE_WINE_KEEPER ${CMAKE_BINARY_DIR}/tests/support/wine-keeper.exe)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE
                 @ONLY)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
else()
  set(QUELVANE_TEST_PREFIX "native/")
endif()

# quelvane_add_gtest(NAME SOURCES ... [LIBS ...] [LABELS ...] [RESOURCE_LOCK ...]
#                    [PROPERTIES prop value ...] [PREFIX prefix/])
# One GoogleTest program; every TEST in it becomes a CTest test named <platform>/<Suite>.<Test>
# (<platform>/<prefix>/<Suite>.<Test> for a second program built from the same tests).
# RESOURCE_LOCK serialises tests that share a Wine desktop resource such as the clipboard, or a
# folder; it may name several.
function(quelvane_add_gtest name)
  cmake_parse_arguments(T "" "PREFIX" "SOURCES;LIBS;LABELS;RESOURCE_LOCK;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  set(props "")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  list(LENGTH T_RESOURCE_LOCK lock_count)
  if(lock_count EQUAL 1)
    list(APPEND props RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${QUELVANE_TEST_PREFIX}${T_PREFIX}"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ${props} ${T_PROPERTIES})
  if(lock_count GREATER 1)
    # gtest_discover_tests flattens a list-valued property into further names, so several locks
    # are set by a script of their own, which CTest runs after the discovered tests are known.
    set(lock_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_locks.cmake)
    file(WRITE ${lock_script}
         "if(${name}_TESTS)\n"
         "  set_tests_properties(\${${name}_TESTS} PROPERTIES RESOURCE_LOCK \"${T_RESOURCE_LOCK}\")\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${lock_script})
  endif()
endfunction()
