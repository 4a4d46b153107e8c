# Shared build settings and small helpers for the per-folder CMakeLists.

function(izel_apply_build_flags)
  add_compile_options(-Wall -Wextra)
  if(IZEL_WERROR)
    add_compile_options(-Werror)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12 at -O3 warns of overlapping copies inside std::string's own
    # inlined code wherever a string is assigned or appended (GCC bug 105651,
    # fixed in 13); the warning says nothing about our code there.
    add_compile_options(-Wno-restrict)
  endif()
  if(NOT IZEL_SANITIZE STREQUAL "" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # gcc's flow analysis gives false maybe-uninitialized warnings inside the
    # standard library when instrumented; the normal build still checks it.
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
  if(NOT IZEL_SANITIZE STREQUAL "")
    # An instrumented build looks for faults, not speed: -O1 with line tables
    # only compiles in well under half the time of -O2 -g, and a report still
    # names every frame's file and line.
    add_compile_options(-O1 -g1)
  endif()
  if(IZEL_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
  elseif(IZEL_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
  elseif(NOT IZEL_SANITIZE STREQUAL "")
    message(FATAL_ERROR "IZEL_SANITIZE must be empty, address or thread")
  endif()
endfunction()

# izel_library(<name> SOURCES ... [PUBLIC_DEPS ...] [DEPS ...]): static
# library izel_<name>, headers found as "<name>/header.h" from src/. DEPS are
# private (used inside the library only); PUBLIC_DEPS are the ones its public
# headers need, which users of the library then see too.
function(izel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()  # a folder whose code has not landed yet
  endif()
  add_library(izel_${name} STATIC ${ARG_SOURCES})
  target_include_directories(izel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(ARG_PUBLIC_DEPS)
    target_link_libraries(izel_${name} PUBLIC ${ARG_PUBLIC_DEPS})
  endif()
  if(ARG_DEPS)
    target_link_libraries(izel_${name} PRIVATE ${ARG_DEPS})
  endif()
endfunction()

# izel_test(<name> SOURCES ... [DEPS ...] [LABELS ...]): one GoogleTest binary,
# its tests registered with ctest under the given labels (default: unit).
function(izel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  # Test code is mostly GoogleTest's templates: -O1 with line tables halves
  # its compile time, and the code under test keeps the build's own flags.
  target_compile_options(${name} PRIVATE -O1 -g1)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main
                                        GTest::gmock)
  # The test kit (tests/support/) for every test binary.
  if(TARGET izel_test_support)
    target_link_libraries(${name} PRIVATE izel_test_support)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # Discovery would write a list of labels as separate arguments, leaving only
  # the first; set the whole list once the discovered tests are known.
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${labels_file}
       "if(DEFINED ${name}_TESTS)\n"
       "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()
