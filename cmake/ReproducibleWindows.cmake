# What makes two builds of the same sources give the same Windows binaries, byte for byte, on
# any machine and in any folder: the linker writes no time stamp into the PE headers (a stamp
# serves nothing here, and it differed with every link), and a release build names its source
# and build folders by neutral names wherever the compiler would embed them (__FILE__, debug
# information) and is stripped. scripts/package relies on this; its test checks the result.
if(NOT WIN32)
  return()
endif()

add_link_options(-Wl,--no-insert-timestamp)
add_compile_options(
  "$<$<CONFIG:Release>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=quelvane>"
  "$<$<CONFIG:Release>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>")
add_link_options("$<$<CONFIG:Release>:-s>")
