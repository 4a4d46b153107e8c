# Run at every build (cmake -P): works out the build's one version and writes
# every file that states it, each only when its text changed, so that nothing
# rebuilds while the version stays the same.
#   -DSOURCE_DIR=... -DOUTPUT_DIR=... -DPROJECT_VERSION=...
#
# The version is the project's version, followed by "+git<date>.<git describe>"
# when the source is a git checkout that is not exactly at the tag
# v<project version> (for example 1.131+git20261213.4bb4b86), so that each build
# says which commit it came from and later commits sort later as Debian
# versions. Uncommitted changes are not marked: the version then changes with
# commits only, and a commit's build does not relink everything twice.
cmake_minimum_required(VERSION 3.25)

# The moment of the source: the commit's when it is a checkout, otherwise the
# build's (or SOURCE_DATE_EPOCH's, for a reproducible build).
string(TIMESTAMP source_epoch "%s" UTC)
set(describe "")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT_EXECUTABLE}" describe --always --abbrev=7 --match "v[0-9]*"
                  WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE describe
                  RESULT_VARIABLE describe_status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
                  WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE commit_epoch
                  RESULT_VARIABLE log_status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(describe_status EQUAL 0 AND log_status EQUAL 0)
    set(source_epoch "${commit_epoch}")
  else()
    set(describe "")
  endif()
endif()
set(ENV{SOURCE_DATE_EPOCH} "${source_epoch}")

set(IZEL_VERSION "${PROJECT_VERSION}")
if(NOT describe STREQUAL "" AND NOT describe STREQUAL "v${PROJECT_VERSION}")
  # After the "+" a Debian version allows letters, digits and . + ~ only.
  string(REGEX REPLACE "[^A-Za-z0-9.+~]" "." describe "${describe}")
  string(TIMESTAMP day "%Y%m%d" UTC)
  set(IZEL_VERSION "${PROJECT_VERSION}+git${day}.${describe}")
endif()

# The dates the files state, all of the source's moment.
string(TIMESTAMP IZEL_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP IZEL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP month "%m" UTC)
string(TIMESTAMP year "%Y" UTC)
set(months January February March April May June July August September October November
    December)
math(EXPR month_index "${month} - 1")
list(GET months ${month_index} month_name)
set(IZEL_MAN_DATE "${month_name} ${year}")

set(templates "${SOURCE_DIR}/cmake/templates")
configure_file("${templates}/izel_version.h.in" "${OUTPUT_DIR}/izel_version.h" @ONLY)
configure_file("${templates}/version.cmake.in" "${OUTPUT_DIR}/version.cmake" @ONLY)
configure_file("${SOURCE_DIR}/scripts/install/example.izel.iZEL.metainfo.xml.in"
               "${OUTPUT_DIR}/example.izel.iZEL.metainfo.xml" @ONLY)

# The manual page and the Debian changelog are installed compressed (gzip -9n:
# no name or time stamp in the header, so the same text gives the same bytes).
function(write_compressed template name)
  configure_file("${template}" "${OUTPUT_DIR}/${name}" @ONLY)
  if(NOT EXISTS "${OUTPUT_DIR}/${name}.gz"
     OR "${OUTPUT_DIR}/${name}" IS_NEWER_THAN "${OUTPUT_DIR}/${name}.gz")
    execute_process(COMMAND gzip -9nkf "${OUTPUT_DIR}/${name}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "gzip could not compress ${OUTPUT_DIR}/${name}")
    endif()
  endif()
endfunction()
write_compressed("${SOURCE_DIR}/docs/izel.1" izel.1)
write_compressed("${templates}/changelog.Debian.in" changelog.Debian)
