# What `cmake --install` puts under the prefix, how a host finds it (pkg-config
# files and a CMake package config) and the Debian packages CPack makes of it.
#
#   lib/<multiarch>/          the three libraries (libStreamdesk.so.1.0.0 with
#                             its soname link and the plain .so link), the
#                             companion library and the reference engines,
#                             side by side: the playback library loads the
#                             companion library from its own folder
#   bin/                      dvrhost, dvr-devsim and dvrviewer
#   include/dvr/              the public headers and the reference engines' headers
#   share/dvr-viewer/         the shipped database and its schema
#   lib/<multiarch>/pkgconfig/  dvr-viewer.pc, dvr-reference-engines.pc
#   lib/<multiarch>/cmake/DvrViewer/  DvrViewerConfig.cmake with imported targets
#   share/applications/       dvrviewer.desktop, the viewer's menu entry
#   share/man/man1/, share/doc/<package>/, share/lintian/overrides/
#                             the packages' manual pages and documents
#
# Each file goes to the install component of its Debian package (cmake/
# DvrPackages.cmake): runtime (the three libraries), development (headers,
# the plain .so links, pkg-config and CMake files), tools (the programs,
# engines, companion library and the shipped database) and viewer (the
# desktop viewer, which alone needs Qt).
#
# Included from the top-level list after every folder, so each target below
# exists when it is built at all (the reference side may be switched off).
# The libraries' folder (CMAKE_INSTALL_LIBDIR) is set in DvrLibrary.cmake.
include(CMakePackageConfigHelpers)

set(DVR_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/dvr)
set(DVR_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/dvr-viewer)
set(DVR_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/DvrViewer)
set(DVR_SHIPPED_DATABASE_NAME DvrData.mdb)

install(TARGETS ${DVR_HOST_LIBRARIES} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        COMPONENT runtime NAMELINK_COMPONENT development)
file(GLOB dvr_public_headers ${PROJECT_SOURCE_DIR}/include/*.h)
install(FILES ${dvr_public_headers} DESTINATION ${DVR_INSTALL_INCLUDEDIR} COMPONENT development)
# The shipped database goes with dvrhost, its user here, or without the
# reference side to the development package, whose files name it.
if(DVR_BUILD_REFERENCE)
  set(dvr_database_component tools)
else()
  set(dvr_database_component development)
endif()
install(FILES ${CMAKE_BINARY_DIR}/database/${DVR_SHIPPED_DATABASE_NAME} ${PROJECT_SOURCE_DIR}/database/schema.sql
        DESTINATION ${DVR_INSTALL_DATADIR} COMPONENT ${dvr_database_component})

# The reference host side, by target name: each piece is installed once it
# is part of the build, a library with the headers its host includes (the
# playback engine's host fills a DownloadSource to download a recording).
# The engines' plain .so links are for hosts that link them; the companion
# library's plain name is the file name the playback library loads, so it
# stays with the library.
set(dvr_reference_libraries
  Capturist:tools:reference/capturist/capturist_control.h
  DvrLiveEngine:development:reference/live_engine/reference_live_engine.h
  ReferencePlaybackEngine:development:reference/playback_engine/reference_playback_engine.h:reference/playback_engine/download_source.h)
foreach(piece IN LISTS dvr_reference_libraries)
  string(REPLACE ":" ";" piece "${piece}")
  list(POP_FRONT piece target namelink_component)
  if(TARGET ${target})
    install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
            COMPONENT tools NAMELINK_COMPONENT ${namelink_component})
    list(TRANSFORM piece PREPEND ${PROJECT_SOURCE_DIR}/)
    install(FILES ${piece} DESTINATION ${DVR_INSTALL_INCLUDEDIR} COMPONENT development)
  endif()
endforeach()
# The programs link no library of the tree (dvrhost and dvrviewer load their
# libraries by path with dlopen), so they carry no run path.
foreach(target IN ITEMS dvrhost dvr-devsim)
  if(TARGET ${target})
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  endif()
endforeach()
if(TARGET dvrviewer)
  install(TARGETS dvrviewer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT viewer)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/dvrviewer.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT viewer)
endif()

# pkg-config: dvr-viewer for the headers and the libraries' folder (a host
# dlopens the libraries from there by the soname file names the variables
# give), dvr-reference-engines to link the two reference engines. The files
# name the prefix they are installed under, written at install time, so that
# `cmake --install --prefix P` and the packages (/usr) each get their own.
set(DVR_PC_DL_LIBS "")
foreach(library IN LISTS CMAKE_DL_LIBS)
  string(APPEND DVR_PC_DL_LIBS " -l${library}")
endforeach()
set(dvr_pkg_config_files dvr-viewer)
if(TARGET DvrLiveEngine AND TARGET ReferencePlaybackEngine)
  list(APPEND dvr_pkg_config_files dvr-reference-engines)
endif()
set(DVR_PC_PREFIX @DVR_PC_PREFIX@)  # kept for the install-time pass
foreach(pc IN LISTS dvr_pkg_config_files)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/${pc}.pc.in @ONLY)
  install(CODE "set(DVR_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
set(dvr_pc_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/${pc}.pc\")
message(STATUS \"Installing: \${dvr_pc_file}\")
configure_file(\"${CMAKE_BINARY_DIR}/pkgconfig/${pc}.pc.in\" \"\${dvr_pc_file}\" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${dvr_pc_file}\")" COMPONENT development)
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
        DESTINATION ${DVR_INSTALL_CMAKEDIR} COMPONENT development)

include(${CMAKE_CURRENT_LIST_DIR}/DvrPackages.cmake)
