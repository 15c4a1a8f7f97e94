# nurv_add_library(<name> DEPS <targets...>)
# One static library per subsystem folder of app/. Its sources are the
# folder's .cpp and .h files and those of its grouping folders, at any depth;
# a nested folder with a CMakeLists.txt of its own (core/screens) is a
# library of its own and is left out.
function(nurv_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  file(GLOB_RECURSE own_lists "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  foreach(list_file IN LISTS own_lists)
    get_filename_component(library_dir "${list_file}" DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${library_dir}/")
  endforeach()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_compile_options(${name} PRIVATE ${NURV_WARNINGS})
  nurv_use_precompiled_headers(${name})
  nurv_use_unity_batches(${name})
endfunction()

# Unity batches: a target's sources are compiled a batch at a time, each
# batch one translation unit that includes its sources in order. Nearly all
# of a small source's compile time goes into parsing the JSON library, Qt,
# QCoro and GoogleTest and into emitting the same template code again; a
# batch pays that once. Names in anonymous namespaces and file-level statics
# must therefore be unique within a target. Test batches are larger: their
# sources are small and share the heaviest headers, and a change to a test
# rebuilds one batch only. NURV_UNITY_BUILD=OFF compiles every source on its
# own (for finding a missing include).
option(NURV_UNITY_BUILD "Compile each target's sources in unity batches" ON)
set(NURV_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per unity batch of a library")
set(NURV_UNITY_TEST_BATCH_SIZE 32 CACHE STRING "Sources per unity batch of a test executable")
# A test batch takes up to 3 GB while it compiles: at most one per 4 GB of
# the machine's memory compiles at a time, whatever the job count.
cmake_host_system_information(RESULT nurv_memory_mib QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR nurv_test_compile_jobs "${nurv_memory_mib} / 4096")
if(nurv_test_compile_jobs LESS 1)
  set(nurv_test_compile_jobs 1)
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS nurv_test_compile=${nurv_test_compile_jobs})
function(nurv_use_unity_batches name)
  cmake_parse_arguments(ARG "" "BATCH_SIZE" "" ${ARGN})
  if(NOT ARG_BATCH_SIZE)
    set(ARG_BATCH_SIZE ${NURV_UNITY_BATCH_SIZE})
  endif()
  if(NURV_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ARG_BATCH_SIZE})
    # GCC takes every included source for a header and then warns of a
    # class that holds a type of the anonymous namespace; in a batch that
    # is the source's own file-local type, not a header's.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# Headers that nearly every translation unit includes; precompiling them
# keeps clean builds fast. Every library shares one header set. Under
# ccache they are not precompiled: the precompiled header differs from one
# clone to the next, so no object of a fresh clone would come from the cache.
function(nurv_use_precompiled_headers name)
  if(NURV_CCACHE)
    return()
  endif()
  target_precompile_headers(${name} PRIVATE
    <string> <vector> <map> <memory> <optional> <functional>
    <nlohmann/json.hpp> <QString> <QObject>)
endfunction()

# nurv_add_test(<name> DEPS <targets...>)
# One GoogleTest executable per area (the folder's *_test.cpp files and those
# of its subfolders), registered with CTest.
function(nurv_add_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  # A nested folder with a CMakeLists.txt of its own holds its own tests.
  file(GLOB_RECURSE own_lists "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  foreach(list_file IN LISTS own_lists)
    get_filename_component(tests_dir "${list_file}" DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${tests_dir}/")
  endforeach()
  add_executable(${name} ${sources})
  # Fixtures shared by an area's tests sit at its root and are included
  # by their bare names.
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} nurv_test_support)
  target_compile_options(${name} PRIVATE ${NURV_WARNINGS})
  nurv_use_precompiled_headers(${name})
  nurv_use_unity_batches(${name} BATCH_SIZE ${NURV_UNITY_TEST_BATCH_SIZE})
  set_target_properties(${name} PROPERTIES JOB_POOL_COMPILE nurv_test_compile)
  # The test main sets the offscreen platform and the time zone itself.
  nurv_register_test_shards(${name})
endfunction()

# Starting a sanitized test process costs about a second, so an executable
# runs as a few CTest tests, each a gtest shard running its share of the
# cases in one process (NURV_TEST_SHARDS per executable). NURV_TEST_SHARDS=0
# registers every case as a test of its own (gtest_discover_tests), for
# finding a case that disturbs the ones after it. A shard that hangs fails
# after ten minutes instead of stalling CI.
set(NURV_TEST_SHARDS 4 CACHE STRING "CTest tests per test executable; 0 gives one per test case")
function(nurv_register_test_shards name)
  if(NURV_TEST_SHARDS EQUAL 0)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
    return()
  endif()
  math(EXPR last "${NURV_TEST_SHARDS} - 1")
  foreach(index RANGE ${last})
    set(test_name "${name}.shard${index}")
    add_test(NAME ${test_name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${test_name} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${NURV_TEST_SHARDS};GTEST_SHARD_INDEX=${index}"
      TIMEOUT 600)
  endforeach()
endfunction()
