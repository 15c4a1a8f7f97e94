# nurv_add_library(<name> [EXTRA_DIRS <dirs...>] DEPS <targets...>)
# One static library per app/ folder. Sources are the folder's own .cpp files
# and those of EXTRA_DIRS (helper folders that belong to it, such as
# core/platform); other nested folders are libraries of their own.
function(nurv_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXTRA_DIRS" ${ARGN})
  set(patterns "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  foreach(dir IN LISTS ARG_EXTRA_DIRS)
    list(APPEND patterns "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h")
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_compile_options(${name} PRIVATE ${NURV_WARNINGS})
  nurv_use_precompiled_headers(${name})
endfunction()

# Headers that nearly every translation unit includes; precompiling them
# keeps clean builds fast. Every library shares one header set.
function(nurv_use_precompiled_headers name)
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
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} nurv_test_support)
  target_compile_options(${name} PRIVATE ${NURV_WARNINGS})
  nurv_use_precompiled_headers(${name})
  # gtest_discover_tests splits a list value into separate arguments, so each
  # property here carries one value; TZ goes through ENVIRONMENT_MODIFICATION.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ENVIRONMENT_MODIFICATION "TZ=set:Europe/Moscow")
endfunction()
