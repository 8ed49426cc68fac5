# The version information of the binaries other than the tool (quelvane-cli.exe, Bregexp.dll),
# which Explorer shows under Properties, Details: one block, made from the project's version (the
# one the dialog's caption and the package's name carry) and LICENSE's copyright line, which each
# binary's own .rc includes after naming what is its own (version_info.rc.in says what).
# quelvane.exe carries no version block: its resources are exactly those of its template.
if(NOT WIN32)
  return()
endif()

file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE QUELVANE_COPYRIGHT REGEX "^Copyright \\(c\\) " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\(c\\) [0-9, -]+ " "" QUELVANE_COPYRIGHT_HOLDER "${QUELVANE_COPYRIGHT}")
if(NOT QUELVANE_COPYRIGHT OR QUELVANE_COPYRIGHT_HOLDER STREQUAL QUELVANE_COPYRIGHT)
  message(FATAL_ERROR "LICENSE holds no line \"Copyright (c) <years> <holder>\"")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
foreach(part MAJOR MINOR PATCH TWEAK)
  set(QUELVANE_VERSION_${part} ${PROJECT_VERSION_${part}})
  if("${QUELVANE_VERSION_${part}}" STREQUAL "")
    set(QUELVANE_VERSION_${part} 0)
  endif()
endforeach()
set(QUELVANE_VERSION_INFO_DIR ${CMAKE_BINARY_DIR}/version-info)
configure_file(${CMAKE_CURRENT_LIST_DIR}/version_info.rc.in
               ${QUELVANE_VERSION_INFO_DIR}/version_info.rc @ONLY)

# quelvane_version_info(TARGET RC_FILE): the target's version block, compiled from RC_FILE.
function(quelvane_version_info target rc_file)
  target_sources(${target} PRIVATE ${rc_file})
  set_property(SOURCE ${rc_file} APPEND PROPERTY INCLUDE_DIRECTORIES ${QUELVANE_VERSION_INFO_DIR})
  set_property(SOURCE ${rc_file} APPEND PROPERTY OBJECT_DEPENDS
               ${QUELVANE_VERSION_INFO_DIR}/version_info.rc)
endfunction()
