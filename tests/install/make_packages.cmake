# cmake -DCPACK=... -DDPKG_DEB=... -DBINARY_DIR=<build folder> -DPACKAGES=<folder> -P make_packages.cmake
# Makes the Debian packages of the build with `cpack -G DEB` into
# PACKAGES/out and extracts them: each alone into PACKAGES/one/<package>,
# all of them together into PACKAGES/root, as installing the three does.
# The packages' test cases all read what this makes once.
file(REMOVE_RECURSE ${PACKAGES})
execute_process(COMMAND ${CPACK} -G DEB -B ${PACKAGES}/out WORKING_DIRECTORY ${BINARY_DIR}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()
file(GLOB packages ${PACKAGES}/out/*.deb)
foreach(package IN LISTS packages)
  execute_process(COMMAND ${DPKG_DEB} -f ${package} Package OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  foreach(root IN ITEMS ${PACKAGES}/root ${PACKAGES}/one/${name})
    file(MAKE_DIRECTORY ${root})
    execute_process(COMMAND ${DPKG_DEB} -x ${package} ${root} COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endforeach()
