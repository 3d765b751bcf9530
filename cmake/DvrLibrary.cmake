# dvr_add_deliverable(NAME EXPORTS <file> SOURCES ...)
# Builds one of the three shared libraries. Every symbol is hidden except the
# names listed in the export file (one name a line), which a linker version
# script makes the library's whole dynamic symbol table. On Windows the same
# list becomes the .def file of NAME.dll, whose export table is then exactly
# those names; the compiler's runtime is linked in statically, so the DLL
# imports only the system's own DLLs.
#
# Every shared library carries a versioned soname (libStreamdesk.so.1 naming
# libStreamdesk.so.1.0.0), with the plain .so name beside it as the link a
# linker uses; a host that loads a library with dlopen names the soname file.
set(DVR_HOST_LIBRARIES Streamdesk Rewindle Keepbook)
set(DVR_LIBRARY_SOVERSION 1)
function(dvr_add_windows_deliverable name)
  cmake_parse_arguments(ARG "" "EXPORTS" "SOURCES;LIBRARIES" ${ARGN})
  set(definitions ${CMAKE_CURRENT_BINARY_DIR}/${name}.def)
  file(STRINGS ${ARG_EXPORTS} names REGEX "^[A-Za-z_]")
  set(body "LIBRARY ${name}.dll\nEXPORTS\n")
  foreach(n IN LISTS names)
    string(APPEND body "  ${n}\n")
  endforeach()
  file(WRITE ${definitions} "${body}")
  add_library(${name} SHARED ${ARG_SOURCES} ${definitions})
  set_target_properties(${name} PROPERTIES PREFIX "")
  target_link_options(${name} PRIVATE -static "-Wl,--gc-sections" "-Wl,--no-undefined")
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  target_link_libraries(${name} PUBLIC dvr_headers)
endfunction()

function(dvr_add_deliverable name)
  if(WIN32)
    dvr_add_windows_deliverable(${name} ${ARGN})
    return()
  endif()
  cmake_parse_arguments(ARG "" "EXPORTS" "SOURCES;LIBRARIES" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  file(STRINGS ${ARG_EXPORTS} names REGEX "^[A-Za-z_]")
  set(body "{\n")
  if(names)
    string(APPEND body "  global:\n")
    foreach(n IN LISTS names)
      string(APPEND body "    ${n};\n")
    endforeach()
  endif()
  string(APPEND body "  local: *;\n};\n")
  file(WRITE ${script} "${body}")
  target_link_options(${name} PRIVATE "-Wl,--version-script=${script}" "-Wl,--gc-sections")
  if(NOT DVR_SANITIZE)
    target_link_options(${name} PRIVATE "-Wl,--no-undefined")
  endif()
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${script})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  target_link_libraries(${name} PUBLIC dvr_headers)
  set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${DVR_LIBRARY_SOVERSION})
endfunction()

# Libraries go to the multiarch folder (lib/x86_64-linux-gnu) under every
# prefix, as Debian installs them; set before any target, since dvrhost finds
# its libraries in that folder relative to its bin/ folder.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
else()
  set(CMAKE_INSTALL_LIBDIR lib)
endif()
include(GNUInstallDirs)
