# The build's one version (cmake/WriteVersion.cmake): worked out again at
# every build, so a new commit shows at once; its files are written only when
# their text changes. Targets that show the version link izel_version, which
# gives them <izel_version.h> (IZEL_VERSION).
set(IZEL_VERSION_DIR ${CMAKE_BINARY_DIR}/version)
set(izel_version_command
    ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT_DIR=${IZEL_VERSION_DIR}
    -DPROJECT_VERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/WriteVersion.cmake)
execute_process(COMMAND ${izel_version_command} COMMAND_ERROR_IS_FATAL ANY)
add_custom_target(izel_version_files ALL
  COMMAND ${izel_version_command}
  BYPRODUCTS ${IZEL_VERSION_DIR}/izel_version.h ${IZEL_VERSION_DIR}/izel.1.gz
             ${IZEL_VERSION_DIR}/changelog.Debian.gz
             ${IZEL_VERSION_DIR}/example.izel.iZEL.metainfo.xml
  VERBATIM)
add_library(izel_version INTERFACE)
target_include_directories(izel_version INTERFACE ${IZEL_VERSION_DIR})
add_dependencies(izel_version izel_version_files)
