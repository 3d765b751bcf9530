# What `cmake --install` puts under the prefix, how a host finds it (pkg-config
# files and a CMake package config) and the Debian package CPack makes of it.
#
#   lib/                      the three libraries (versioned, with the plain
#                             .so names a host dlopens), the companion library
#                             and the reference engines, side by side: the
#                             playback library loads the companion library
#                             from its own folder
#   bin/                      dvrhost and dvr-devsim
#   include/dvr/              the public headers and the reference engines' headers
#   share/dvr-viewer/         the shipped database and its schema
#   lib/pkgconfig/            dvr-viewer.pc, dvr-reference-engines.pc
#   lib/cmake/DvrViewer/      DvrViewerConfig.cmake with imported targets
#
# Included from the top-level list after every folder, so each target below
# exists when it is built at all (the reference side may be switched off).
#
# The libraries' folder is lib/ under every prefix, also /usr (where Debian's
# default would be lib/<multiarch>): the installed dvrhost looks for them in
# ../lib beside its bin/ folder.
set(CMAKE_INSTALL_LIBDIR lib)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(DVR_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/dvr)
set(DVR_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/dvr-viewer)
set(DVR_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/DvrViewer)
set(DVR_SHIPPED_DATABASE_NAME DvrData.mdb)

install(TARGETS ${DVR_HOST_LIBRARIES} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
file(GLOB dvr_public_headers ${PROJECT_SOURCE_DIR}/include/*.h)
install(FILES ${dvr_public_headers} DESTINATION ${DVR_INSTALL_INCLUDEDIR})
install(FILES ${CMAKE_BINARY_DIR}/database/${DVR_SHIPPED_DATABASE_NAME} ${PROJECT_SOURCE_DIR}/database/schema.sql
        DESTINATION ${DVR_INSTALL_DATADIR})

# The reference host side, by target name: each piece is installed once it
# is part of the build, a library with the headers its host includes (the
# playback engine's host fills a DownloadSource to download a recording).
set(dvr_reference_libraries
  Capturist:reference/capturist/capturist_control.h
  DvrLiveEngine:reference/live_engine/reference_live_engine.h
  ReferencePlaybackEngine:reference/playback_engine/reference_playback_engine.h:reference/playback_engine/download_source.h)
foreach(piece IN LISTS dvr_reference_libraries)
  string(REPLACE ":" ";" piece "${piece}")
  list(POP_FRONT piece target)
  if(TARGET ${target})
    install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
    list(TRANSFORM piece PREPEND ${PROJECT_SOURCE_DIR}/)
    install(FILES ${piece} DESTINATION ${DVR_INSTALL_INCLUDEDIR})
  endif()
endforeach()
# The programs link no library of the tree (dvrhost loads its libraries by
# path with dlopen), so they carry no run path.
foreach(target IN ITEMS dvrhost dvr-devsim)
  if(TARGET ${target})
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# pkg-config: dvr-viewer for the headers and the libraries' folder (a host
# dlopens the libraries from there), dvr-reference-engines to link the two
# reference engines.
file(RELATIVE_PATH DVR_PC_PREFIX_FROM_PCFILEDIR /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" DVR_PC_PREFIX_FROM_PCFILEDIR "${DVR_PC_PREFIX_FROM_PCFILEDIR}")
set(DVR_PC_DL_LIBS "")
foreach(library IN LISTS CMAKE_DL_LIBS)
  string(APPEND DVR_PC_DL_LIBS " -l${library}")
endforeach()
set(dvr_pkg_config_files dvr-viewer)
if(TARGET DvrLiveEngine AND TARGET ReferencePlaybackEngine)
  list(APPEND dvr_pkg_config_files dvr-reference-engines)
endif()
foreach(pc IN LISTS dvr_pkg_config_files)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/${pc}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

# CMake: find_package(DvrViewer) gives DvrViewer::Headers, DvrViewer::Streamdesk,
# DvrViewer::Rewindle, DvrViewer::Keepbook, DvrViewer::Capturist,
# DvrViewer::LiveEngine and DvrViewer::PlaybackEngine.
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/DvrViewerConfig.cmake.in
  ${CMAKE_BINARY_DIR}/cmake/DvrViewerConfig.cmake
  INSTALL_DESTINATION ${DVR_INSTALL_CMAKEDIR}
  PATH_VARS DVR_INSTALL_INCLUDEDIR CMAKE_INSTALL_LIBDIR DVR_INSTALL_DATADIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/DvrViewerConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/DvrViewerConfig.cmake ${CMAKE_BINARY_DIR}/cmake/DvrViewerConfigVersion.cmake
        DESTINATION ${DVR_INSTALL_CMAKEDIR})

# `cpack -G DEB` in the build folder makes dvr-viewer_<version>_<arch>.deb of
# what the build made, as `cmake --install` installs it: neither builds
# anything first (the package's test runs cpack beside the other tests), so
# build before packaging. The programs and libraries are stripped;
# dpkg-shlibdeps (package dpkg-dev, part of build-essential) writes Depends
# from the libraries they link.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dvr-viewer)
set(CPACK_PACKAGE_VENDOR "DVR viewer back end")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Back end of a viewer for networked video recorders and IP/PTZ cameras")
set(CPACK_PACKAGE_DESCRIPTION [[
Three shared libraries that a desktop viewer loads with dlopen: libStreamdesk
(live view and device control), libRewindle (playback and download of
recordings) and libKeepbook (the local encrypted database), with their C
headers, pkg-config files and a CMake package. With them come the reference
host side: live and playback engines on FFmpeg, the companion recording
library libCapturist, the device simulator dvr-devsim and the sample host
dvrhost, whose demo runs the whole system against simulated devices.]])
set(CPACK_PACKAGE_INSTALL_DIRECTORY dvr-viewer)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "DVR viewer back end developers <dvr-viewer@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
