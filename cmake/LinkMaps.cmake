# The linker's map of each binary a user gets, in link-maps/ of the build tree: the one record of
# which archive members (of mingw-w64's runtime and GCC's, linked in statically) each binary
# holds. The release's test reads them to check that the package carries the notice each of
# those components asks for. A map changes nothing in the binary.
if(NOT WIN32)
  return()
endif()

foreach(target quelvane Bregexp quelvane-cli)
  target_link_options(${target} PRIVATE
    "LINKER:-Map=${CMAKE_BINARY_DIR}/link-maps/$<TARGET_FILE_NAME:${target}>.map")
endforeach()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/link-maps)
