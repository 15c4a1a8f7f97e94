# Compiler settings shared by every target of the project.

# The compiler cache gets its settings from the launcher itself, so that a
# direct `cmake --build` hits the same cache as scripts/test: paths below the
# project root hash alike in every clone and worktree, and the working
# directory stays out of the hash. pch_defines lets the cache serve the
# sources that use the precompiled headers (nurv_targets.cmake).
find_program(NURV_CCACHE ccache)
if(NURV_CCACHE)
  if(DEFINED ENV{CCACHE_DIR})
    set(NURV_CCACHE_DIR "$ENV{CCACHE_DIR}")
  else()
    set(NURV_CCACHE_DIR "$ENV{HOME}/.cache/nurv-ccache")
  endif()
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_COMMAND}" -E env
    "CCACHE_DIR=${NURV_CCACHE_DIR}" "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=8G
    "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime" "${NURV_CCACHE}")
endif()

# NURV_RECORD_CPU_TIMES: every compile step records its CPU seconds in the
# build folder (.nurv_cpu_times, read by scripts/build-times), ahead of the
# cache; scripts/test turns it on, so that CI's build reports them.
option(NURV_RECORD_CPU_TIMES "Record each compile step's CPU seconds for scripts/build-times" OFF)
if(NURV_RECORD_CPU_TIMES)
  list(PREPEND CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_SOURCE_DIR}/cmake/compile-cpu-time"
    "${CMAKE_BINARY_DIR}/.nurv_cpu_times")
endif()

# A target's moc step waits only for its own sources: no target generates
# headers, so moc need not wait until every library it links is built, and
# the objects of later libraries and of the tests compile alongside the
# earlier libraries instead of after them.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

# __FILE__ names a source relative to the project root. In a unity batch it
# would otherwise expand to the clone's absolute path (Qt's message log and
# GoogleTest's assertions use it), and no batch of a fresh clone would come
# from the cache.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)

# Our own code builds without warnings. The test build turns them into
# errors (NURV_WERROR); user builds do not, so that a newer compiler's new
# warning does not break them.
option(NURV_WERROR "Treat warnings in our code as errors" OFF)
set(NURV_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
if(NURV_WERROR)
  list(APPEND NURV_WARNINGS -Werror)
endif()

# Debug information goes into the objects compressed: a sanitized debug build
# of every test otherwise fills several gigabytes of disk.
if(CMAKE_BUILD_TYPE STREQUAL "Debug" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-gz)
  add_link_options(-gz)
endif()

# The sanitized test build carries line tables only (-g1): a sanitizer's
# report and a failed assertion's stack still name each frame's function,
# file and line, and the compiler no longer writes the types and variables
# of every header into every object. NURV_FULL_DEBUG_INFO=ON keeps the full
# -g, for stepping through a test in a debugger.
option(NURV_FULL_DEBUG_INFO "Full debug information (-g) in the sanitized test build" OFF)
if(NURV_SANITIZE AND NOT NURV_FULL_DEBUG_INFO)
  string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_CXX_FLAGS_DEBUG "${CMAKE_CXX_FLAGS_DEBUG}")
endif()

# mold links a sanitized test executable in a few seconds where the default
# linker takes half a minute, and every test executable relinks after a
# change in a library. It serves every link of GCC and clang builds alike
# (the release, demo, test and fuzz builds); without mold the default linker
# serves.
find_program(NURV_MOLD mold)
if(NURV_MOLD AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  add_link_options(-fuse-ld=mold)
endif()

# Static libraries are thin archives: they name the objects instead of
# copying them, so a build folder holds each object once (a sanitized build
# of every target is otherwise half again as large). Only the linkers read
# them, and both mold and the default linker take thin archives.
set(CMAKE_C_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
set(CMAKE_C_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")

if(NURV_SANITIZE)
  set(NURV_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  # With both sanitizers GCC gives the data of every undefined-behaviour check
  # site an address-sanitizer redzone: a test executable is then 300-800 MB,
  # mostly that data, and its link writes all of it. Globals go without
  # redzones (heap and stack overflows are still caught); the executables
  # shrink by about half and link faster.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND NURV_SANITIZER_FLAGS --param=asan-globals=0)
  endif()
  add_compile_options(${NURV_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz build (NURV_BUILD_FUZZ, clang only): every library is instrumented
# for libFuzzer's coverage and runs under AddressSanitizer and
# UndefinedBehaviorSanitizer; the fuzz targets link libFuzzer itself. Clang
# 14 cannot emit the function-type check's prologue data for the split parts
# of a coroutine together with the coverage sections ("Cannot represent a
# difference across sections"), so that one check is left out.
if(NURV_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "NURV_BUILD_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-sanitize=function -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# GCC collects its own garbage first when its heap passes 128 MB and again
# each time it has doubled; a test batch's heap grows to over a gigabyte, and
# about a tenth of its compile time went into those collections. The first
# comes at 1 GB instead: the code emitted is the same, a batch takes about
# half a gigabyte more memory (the test batches' job pool allows for it).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(--param=ggc-min-heapsize=1048576)
endif()

# QCoro's awaitables need coroutine support switched on explicitly with GCC 12;
# clang has it in C++20.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fcoroutines)
endif()
