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
# must therefore be unique within a target. Test batches hold more sources:
# their sources are small and share the heaviest headers, and a change to a
# test rebuilds one batch only. A batch also ends before its sources pass a
# size (NURV_UNITY_BATCH_BYTES, NURV_UNITY_TEST_BATCH_BYTES): a batch's
# compile time grows with the code in it, and a few long batches would hold
# up a clean build on a machine of few cores (the longest batch stays under
# 90 s there). Every batch also pays a fixed part, our own headers parsed
# and their templates instantiated (5-15 s under the sanitizers), so the
# limits are as high as that rule allows. NURV_UNITY_BUILD=OFF compiles
# every source on its own (for finding a missing include).
option(NURV_UNITY_BUILD "Compile each target's sources in unity batches" ON)
set(NURV_UNITY_BATCH_SIZE 32 CACHE STRING "Sources per unity batch of a library")
set(NURV_UNITY_TEST_BATCH_SIZE 48 CACHE STRING "Sources per unity batch of a test executable")
set(NURV_UNITY_BATCH_BYTES 200000 CACHE STRING "Source bytes at most per unity batch of a library (0: no limit)")
set(NURV_UNITY_TEST_BATCH_BYTES 240000 CACHE STRING "Source bytes at most per unity batch of a test executable (0: no limit)")
# A build folder configured with the earlier limits takes these, so that
# every folder forms the batches a fresh clone forms.
foreach(limit IN ITEMS "NURV_UNITY_BATCH_SIZE;16;32" "NURV_UNITY_TEST_BATCH_SIZE;32;48"
        "NURV_UNITY_BATCH_BYTES;120000;200000" "NURV_UNITY_TEST_BATCH_BYTES;160000;240000")
  list(GET limit 0 limit_name)
  list(GET limit 1 limit_before)
  list(GET limit 2 limit_now)
  if(${limit_name} STREQUAL limit_before)
    set_property(CACHE ${limit_name} PROPERTY VALUE ${limit_now})
  endif()
endforeach()
# A test batch takes up to 3 GB while it compiles: at most one per 4 GB of
# the machine's memory compiles at a time, whatever the job count.
cmake_host_system_information(RESULT nurv_memory_mib QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR nurv_test_compile_jobs "${nurv_memory_mib} / 4096")
if(nurv_test_compile_jobs LESS 1)
  set(nurv_test_compile_jobs 1)
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS nurv_test_compile=${nurv_test_compile_jobs})
function(nurv_use_unity_batches name)
  cmake_parse_arguments(ARG "" "BATCH_SIZE;BATCH_BYTES" "" ${ARGN})
  if(NOT ARG_BATCH_SIZE)
    set(ARG_BATCH_SIZE ${NURV_UNITY_BATCH_SIZE})
  endif()
  if(NOT DEFINED ARG_BATCH_BYTES)
    set(ARG_BATCH_BYTES ${NURV_UNITY_BATCH_BYTES})
  endif()
  if(NURV_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ARG_BATCH_SIZE})
    # GCC takes every included source for a header and then warns of a
    # class that holds a type of the anonymous namespace; in a batch that
    # is the source's own file-local type, not a header's.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
    # The batches are formed once the folder has added all of the target's
    # sources (a folder may add some after creating the target).
    if(ARG_BATCH_BYTES GREATER 0)
      cmake_language(EVAL CODE
        "cmake_language(DEFER CALL nurv_form_unity_batches [[${name}]] [[${ARG_BATCH_SIZE}]] [[${ARG_BATCH_BYTES}]])")
    endif()
  endif()
endfunction()

# Puts a target's sources, in their order, into batches of at most `count`
# sources and `bytes` source bytes (a larger source makes a batch of its
# own). Sources that are left out of batches (SKIP_UNITY_BUILD_INCLUSION) or
# generated during the build compile on their own.
function(nurv_form_unity_batches name count bytes)
  get_target_property(sources ${name} SOURCES)
  set(batch 0)
  set(batch_sources 0)
  set(batch_bytes 0)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    get_filename_component(path "${source}" ABSOLUTE)
    get_source_file_property(skip "${source}" SKIP_UNITY_BUILD_INCLUSION)
    if(skip OR NOT EXISTS "${path}")
      continue()
    endif()
    file(SIZE "${path}" size)
    if(batch_sources GREATER 0)
      math(EXPR next_bytes "${batch_bytes} + ${size}")
      if(batch_sources GREATER_EQUAL count OR next_bytes GREATER bytes)
        math(EXPR batch "${batch} + 1")
        set(batch_sources 0)
        set(batch_bytes 0)
      endif()
    endif()
    set_source_files_properties("${source}" PROPERTIES UNITY_GROUP ${batch})
    math(EXPR batch_sources "${batch_sources} + 1")
    math(EXPR batch_bytes "${batch_bytes} + ${size}")
  endforeach()
  set_target_properties(${name} PROPERTIES UNITY_BUILD_MODE GROUP)
endfunction()

# Precompiled headers: the standard, JSON, Qt, QCoro and (for the tests)
# GoogleTest headers that the sources include most, parsed once per build
# instead of once per batch. One header set serves every library and one
# every test target: each is compiled in a target of its own, with the
# options the libraries and the tests share, and the others reuse it. The
# header set names library headers only, so the header and the compiled
# header of a fresh clone are those of the first clone and the compiler
# cache serves both (the cache takes the compiled header's contents into
# each object's hash: common.sh and compiler.cmake allow for it). Our own
# headers stay out: they change, and a change to one would recompile
# everything. Precompiled headers need GCC; NURV_PRECOMPILED_HEADERS=OFF
# parses every header in every batch.
option(NURV_PRECOMPILED_HEADERS "Precompile the headers that most sources share" ON)
set(NURV_PRECOMPILED_LIBRARY_HEADERS
  <algorithm> <chrono> <cstdint> <functional> <map> <memory> <optional> <set> <string> <string_view> <utility>
  <vector> <nlohmann/json.hpp> <QObject> <QPointer> <QString> <QCoroTask> <QApplication> <QDialog>
  <QHBoxLayout> <QLabel> <QLineEdit> <QPushButton> <QVBoxLayout> <QWidget>)
set(NURV_PRECOMPILED_TEST_HEADERS ${NURV_PRECOMPILED_LIBRARY_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
function(nurv_precompiled_headers_target flavor result)
  set(owner nurv_precompiled_${flavor})
  if(NOT TARGET ${owner})
    set(source "${CMAKE_BINARY_DIR}/${owner}.cpp")
    file(CONFIGURE OUTPUT "${source}" CONTENT "// Compiles the shared precompiled headers.\n")
    add_library(${owner} STATIC EXCLUDE_FROM_ALL "${source}")
    # A compiled header serves a source only when every macro defined for
    # the header is defined alike for the source: the header target gets the
    # definitions of the libraries every user links (app_core's), and for
    # the libraries the widget headers' folders without their definition.
    target_link_libraries(${owner} PRIVATE Qt6::Core Qt6::Gui Qt6::Network Qt6::Concurrent Qt6::Multimedia
      QCoro6::Core QCoro6::Network nlohmann_json::nlohmann_json)
    target_include_directories(${owner} PRIVATE $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
    if(flavor STREQUAL "tests")
      target_link_libraries(${owner} PRIVATE Qt6::Widgets GTest::gtest GTest::gmock)
      target_precompile_headers(${owner} PRIVATE ${NURV_PRECOMPILED_TEST_HEADERS})
    else()
      target_precompile_headers(${owner} PRIVATE ${NURV_PRECOMPILED_LIBRARY_HEADERS})
    endif()
  endif()
  set(${result} ${owner} PARENT_SCOPE)
endfunction()
function(nurv_use_precompiled_headers name)
  cmake_parse_arguments(ARG "TESTS" "" "" ${ARGN})
  if(NOT NURV_PRECOMPILED_HEADERS OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  if(ARG_TESTS)
    nurv_precompiled_headers_target(tests owner)
  else()
    nurv_precompiled_headers_target(libraries owner)
  endif()
  target_precompile_headers(${name} REUSE_FROM ${owner})
endfunction()

# nurv_add_test(<name> [SHARDS <count>] [ALONE] [EACH_CASE] DEPS <targets...>)
# One GoogleTest executable per area (the folder's *_test.cpp files and those
# of its subfolders), registered with CTest. ALONE: every case waits on
# another process, and the executable runs with no other test beside it (see
# nurv_run_alone), as one test or, with SHARDS, as that many. EACH_CASE:
# every case runs in a process of its own (cases that start the whole
# application module, whose state lives as long as the process).
function(nurv_add_test name)
  cmake_parse_arguments(ARG "ALONE;EACH_CASE" "SHARDS" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  # A nested folder with a CMakeLists.txt of its own holds its own tests.
  file(GLOB_RECURSE own_lists "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  foreach(list_file IN LISTS own_lists)
    get_filename_component(tests_dir "${list_file}" DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${tests_dir}/")
  endforeach()
  # Sources of the folder's shared fixtures library are compiled there.
  get_directory_property(fixture_sources NURV_TEST_FIXTURE_SOURCES)
  if(fixture_sources)
    list(REMOVE_ITEM sources ${fixture_sources})
  endif()
  add_executable(${name} ${sources})
  # Fixtures shared by an area's tests sit at its root and are included
  # by their bare names.
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} nurv_test_support)
  # A test executable is linked at a fixed address: as a position-independent
  # executable a sanitized one carries millions of relative relocations (the
  # sanitizers' data for every check), which the loader applies at each of
  # its shards' starts, most of a second each. The code stays compiled
  # position-independent, as Qt requires.
  if(UNIX AND NOT APPLE)
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  target_compile_options(${name} PRIVATE ${NURV_WARNINGS})
  nurv_use_precompiled_headers(${name} TESTS)
  nurv_use_unity_batches(${name} BATCH_SIZE ${NURV_UNITY_TEST_BATCH_SIZE} BATCH_BYTES ${NURV_UNITY_TEST_BATCH_BYTES})
  set_target_properties(${name} PROPERTIES JOB_POOL_COMPILE nurv_test_compile)
  # The test main sets the offscreen platform and the time zone itself.
  if(ARG_EACH_CASE)
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
  elseif(ARG_ALONE AND NOT NURV_TEST_SHARDS EQUAL 0)
    nurv_add_alone_test(${name} "*" SHARDS ${ARG_SHARDS})
  else()
    nurv_register_test_shards(${name} SHARDS ${ARG_SHARDS})
  endif()
endfunction()

# nurv_add_test_fixtures(<name> SOURCES <files...> DEPS <targets...>)
# Fixtures that tests of other folders use too: compiled once, in a library
# that each of those test executables links, instead of once in each. The
# folder's own test executable links it and leaves its sources out.
function(nurv_add_test_fixtures name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  list(TRANSFORM ARG_SOURCES PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} nurv_test_support)
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${NURV_WARNINGS})
  nurv_use_precompiled_headers(${name} TESTS)
  nurv_use_unity_batches(${name} BATCH_SIZE ${NURV_UNITY_TEST_BATCH_SIZE} BATCH_BYTES ${NURV_UNITY_TEST_BATCH_BYTES})
  set_target_properties(${name} PROPERTIES JOB_POOL_COMPILE nurv_test_compile)
  set_property(DIRECTORY APPEND PROPERTY NURV_TEST_FIXTURE_SOURCES ${ARG_SOURCES})
endfunction()

# Starting a sanitized test process costs about a second, so an executable
# runs as a few CTest tests, each a gtest shard running its share of the
# cases in one process (NURV_TEST_SHARDS per executable; an executable of
# long tests names more with nurv_add_test's SHARDS, so that no shard holds
# up the end of a run on a machine of two cores). NURV_TEST_SHARDS=0
# registers every case as a test of its own (gtest_discover_tests), for
# finding a case that disturbs the ones after it. A shard that hangs fails
# after ten minutes instead of stalling CI.
set(NURV_TEST_SHARDS 4 CACHE STRING "CTest tests per test executable; 0 gives one per test case")
# With NURV_TEST_SHUFFLE each shard runs its cases in a shuffled order (gtest
# prints the seed; NURV_TEST_SHUFFLE_SEED 0 takes a new one each run), so a
# case that leaves state, timers or requests behind for the next one fails.
option(NURV_TEST_SHUFFLE "Run each test shard's cases in a shuffled order" OFF)
set(NURV_TEST_SHUFFLE_SEED 0 CACHE STRING "The shuffled order's seed (0: a new one each run)")
function(nurv_register_test_shards name)
  cmake_parse_arguments(ARG "" "SHARDS" "" ${ARGN})
  if(NURV_TEST_SHARDS EQUAL 0)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
    return()
  endif()
  set(shards ${NURV_TEST_SHARDS})
  if(ARG_SHARDS)
    set(shards ${ARG_SHARDS})
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set(test_name "${name}.shard${index}")
    add_test(NAME ${test_name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${test_name} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}"
      TIMEOUT 600)
    if(NURV_TEST_SHUFFLE)
      set_property(TEST ${test_name} APPEND PROPERTY ENVIRONMENT
        "GTEST_SHUFFLE=1;GTEST_RANDOM_SEED=${NURV_TEST_SHUFFLE_SEED}")
    endif()
  endforeach()
  set_property(TARGET ${name} PROPERTY NURV_TEST_SHARD_COUNT ${shards})
endfunction()

# nurv_run_alone(<name> <gtest filter>)
# The cases of an executable that the filter names run as one CTest test of
# their own, with no other test beside it (RUN_SERIAL: they wait on another
# process or on the event loop's turns, which run late on a loaded machine);
# the executable's shards run the other cases alongside the other tests.
function(nurv_run_alone name filter)
  if(NURV_TEST_SHARDS EQUAL 0)
    return()
  endif()
  get_property(shards TARGET ${name} PROPERTY NURV_TEST_SHARD_COUNT)
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set_property(TEST ${name}.shard${index} APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-${filter}")
  endforeach()
  nurv_add_alone_test(${name} ${filter})
endfunction()

# The CTest test <name>.alone: the executable's cases that the filter names,
# with no other test beside it. SHARDS <count> splits them into the tests
# <name>.alone0, .alone1, ..., each a gtest shard run alone, so that a long
# executable stays well inside the ten minutes a test may take.
function(nurv_add_alone_test name filter)
  cmake_parse_arguments(ARG "" "SHARDS" "" ${ARGN})
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${name}.alone COMMAND ${name} --gtest_brief=1 --gtest_filter=${filter})
    set_tests_properties(${name}.alone PROPERTIES RUN_SERIAL TRUE TIMEOUT 600)
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${name}.alone${index} COMMAND ${name} --gtest_brief=1 --gtest_filter=${filter})
    set_tests_properties(${name}.alone${index} PROPERTIES RUN_SERIAL TRUE TIMEOUT 600
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()
