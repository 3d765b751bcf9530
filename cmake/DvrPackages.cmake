# The Debian packages CPack makes of the install components, split as Debian
# splits a C library:
#
#   libdvr-viewer1     (runtime)      the three libraries with their soname
#                                     links; named after the sonames' common
#                                     version, which changes for all three at once
#   libdvr-viewer-dev  (development)  headers, the plain .so links, pkg-config
#                                     and CMake files
#   dvr-viewer-tools   (tools)        dvrhost, dvr-devsim, the reference engines,
#                                     the companion library and the shipped database
#   dvr-viewer         (viewer)       dvrviewer, the desktop viewer, with its menu
#                                     entry: a package of its own, because it alone
#                                     needs Qt and a display, which a machine that
#                                     runs dvrhost or the simulator headless should
#                                     not have to install
#
# Each package carries its copyright file, the changelog and the lintian
# warnings it overrides, each with its reason (packaging/lintian/<component>),
# the tools package the manual pages of its programs.
#
# `cpack -G DEB` in the build folder makes <package>_<version>_<arch>.deb of
# what the build made, as `cmake --install` installs it: neither builds
# anything first (the packages' test runs cpack beside the other tests), so
# build before packaging. The programs and libraries are stripped;
# dpkg-shlibdeps (package dpkg-dev, part of build-essential) writes Depends
# from the libraries they link.
set(DVR_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(DVR_PACKAGE_MAINTAINER "DVR viewer back end developers <dvr-viewer@example.org>" CACHE STRING
    "Maintainer field of the Debian packages: name <mail address>")

set(DVR_RUNTIME_PACKAGE libdvr-viewer${DVR_LIBRARY_SOVERSION})
set(DVR_DEVELOPMENT_PACKAGE libdvr-viewer-dev)
set(DVR_TOOLS_PACKAGE dvr-viewer-tools)
set(DVR_VIEWER_PACKAGE dvr-viewer)
set(dvr_package_components runtime development)
if(DVR_BUILD_REFERENCE)
  list(APPEND dvr_package_components tools)
endif()
if(TARGET dvrviewer)
  list(APPEND dvr_package_components viewer)
endif()

# The documents each package holds, compressed as Debian wants them (gzip -9,
# without a time stamp, so that a rebuild makes the same file).
find_program(DVR_GZIP gzip REQUIRED)
function(dvr_compressed_document source output)
  get_filename_component(name ${output} NAME_WLE)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${CMAKE_BINARY_DIR}/packaging/${name}
    COMMAND ${DVR_GZIP} -9nf ${CMAKE_BINARY_DIR}/packaging/${name}
    DEPENDS ${source} VERBATIM)
endfunction()
dvr_compressed_document(${DVR_PACKAGING_DIR}/changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
set(dvr_package_documents ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
set(dvr_manual_pages)
foreach(entry IN ITEMS dvrhost:tools dvr-devsim:tools dvrviewer:viewer)
  string(REPLACE ":" ";" entry "${entry}")
  list(POP_FRONT entry program component)
  if(TARGET ${program})
    set(page ${CMAKE_BINARY_DIR}/packaging/${program}.1.gz)
    dvr_compressed_document(${DVR_PACKAGING_DIR}/man/${program}.1 ${page})
    list(APPEND dvr_manual_pages ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  endif()
endforeach()
add_custom_target(package_documents ALL DEPENDS ${dvr_package_documents} ${dvr_manual_pages})

# Each package's own Debian files, which only the packages install (not
# `cmake --install`, which installs every component but these).
foreach(component IN LISTS dvr_package_components)
  string(TOUPPER ${component} upper)
  set(package ${DVR_${upper}_PACKAGE})
  install(FILES ${DVR_PACKAGING_DIR}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
  if(EXISTS ${DVR_PACKAGING_DIR}/lintian/${component})
    install(FILES ${DVR_PACKAGING_DIR}/lintian/${component} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
            RENAME ${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
  endif()
endforeach()

set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dvr-viewer)
set(CPACK_PACKAGE_VENDOR "DVR viewer back end")
set(CPACK_PACKAGE_INSTALL_DIRECTORY dvr-viewer)
# Installed with DESTDIR, so that the install-time pkg-config files name /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${dvr_package_components})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DVR_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# shlibs: a program linked with a library needs at least the version it was
# built with. The ldconfig trigger refreshes the loader's cache after the
# libraries come or go (CPack's own maintainer scripts also run ldconfig).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(dvr_exact_version "(= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${DVR_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${DVR_PACKAGING_DIR}/triggers)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION [[
Live view, playback and database libraries for viewers of video recorders
Three shared libraries that a desktop viewer for networked video recorders
and IP/PTZ cameras loads with dlopen: libStreamdesk (live view and device
control), libRewindle (playback and download of recordings) and libKeepbook
(the local encrypted database).]])

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${DVR_DEVELOPMENT_PACKAGE})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION [[
Development files of the DVR viewer back end libraries
The C headers of libStreamdesk, libRewindle and libKeepbook and of the
reference engines, the links a linker uses, pkg-config files (dvr-viewer,
dvr-reference-engines) and a CMake package (find_package(DvrViewer)).]])
# The engines' links and the shipped database that the pkg-config and CMake
# files name are in the tools package, when there is one.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${DVR_RUNTIME_PACKAGE} ${dvr_exact_version}")
if(DVR_BUILD_REFERENCE)
  string(APPEND CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS ", ${DVR_TOOLS_PACKAGE} ${dvr_exact_version}")
endif()

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ${DVR_TOOLS_PACKAGE})
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION video)
set(CPACK_DEBIAN_TOOLS_PACKAGE_CONTROL_EXTRA ${DVR_PACKAGING_DIR}/triggers)
# dvrhost loads the three libraries with dlopen, so no linker names them.
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${DVR_RUNTIME_PACKAGE} ${dvr_exact_version}")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION [[
Sample host, device simulator and reference engines for the DVR viewer
The reference host side of the DVR viewer back end: live and playback
engines on FFmpeg, the companion recording library libCapturist, the device
simulator dvr-devsim and the sample host dvrhost, whose demo runs the whole
system against simulated devices.]])

set(CPACK_DEBIAN_VIEWER_PACKAGE_NAME ${DVR_VIEWER_PACKAGE})
set(CPACK_DEBIAN_VIEWER_PACKAGE_SECTION video)
# dvrviewer loads the three libraries, the engines and the companion library
# with dlopen and copies the shipped database of the tools package, so no
# linker names them; Qt finds its platform plugin (the X11 or Wayland one)
# at run time, so that package is named too. dpkg-shlibdeps adds the Qt
# libraries it links.
set(CPACK_DEBIAN_VIEWER_PACKAGE_DEPENDS
    "${DVR_RUNTIME_PACKAGE} ${dvr_exact_version}, ${DVR_TOOLS_PACKAGE} ${dvr_exact_version}, qt6-qpa-plugins")
set(CPACK_DEBIAN_VIEWER_DESCRIPTION [[
Desktop viewer for networked video recorders and IP/PTZ cameras
dvrviewer, a Qt desktop viewer on the DVR viewer back end libraries: a live
grid of 1 to 16 tiles of recorders and cameras from the address book, PTZ
control with presets and click-to-centre, device settings as forms and the
event log.]])
include(CPack)
