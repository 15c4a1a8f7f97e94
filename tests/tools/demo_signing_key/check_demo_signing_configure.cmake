# Configures the demo signing step in a folder of its own: with
# NURV_DEMO_SIGNING=ON the pair is made in the build folder, the secret
# half is its owner's alone and never printed, the public half is the
# pinned NURV_DEMO_SETTINGS_SIGNING_KEY and a second configure keeps the
# pair; without it nothing is made. scripts/demo configures with it and
# hands the secret key file to the stand-in.
#   cmake -DNURV_SOURCE_DIR=... -DWORK_DIR=... -P check_demo_signing_configure.cmake
set(project "${NURV_SOURCE_DIR}/tests/tools/demo_signing_key/configure_project")
file(REMOVE_RECURSE "${WORK_DIR}")

function(configure_into folder)
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${project}" -B "${folder}" "-DNURV_SOURCE_DIR=${NURV_SOURCE_DIR}" ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "configure failed:\n${output}\n${errors}")
  endif()
  set(configure_output "${output}${errors}" PARENT_SCOPE)
endfunction()

function(pinned_key folder out)
  file(STRINGS "${folder}/CMakeCache.txt" line REGEX "^NURV_DEMO_SETTINGS_SIGNING_KEY:STRING=")
  string(REPLACE "NURV_DEMO_SETTINGS_SIGNING_KEY:STRING=" "" line "${line}")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

set(demo "${WORK_DIR}/demo")
configure_into("${demo}" -DNURV_DEMO_SIGNING=ON)
set(secret_file "${demo}/demo-signing/settings_signing.key")
set(public_file "${demo}/demo-signing/settings_signing.pub")
if(NOT EXISTS "${secret_file}" OR NOT EXISTS "${public_file}")
  message(FATAL_ERROR "no demo signing pair in ${demo}/demo-signing")
endif()
execute_process(COMMAND stat -c %a "${secret_file}" OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT mode STREQUAL "600")
  message(FATAL_ERROR "the secret key file has mode ${mode}, not 600")
endif()
file(STRINGS "${secret_file}" secret LIMIT_COUNT 1)
string(FIND "${configure_output}" "${secret}" shown)
if(NOT shown EQUAL -1)
  message(FATAL_ERROR "the configure output shows the secret key")
endif()
file(STRINGS "${public_file}" public LIMIT_COUNT 1)
string(LENGTH "${public}" public_length)
pinned_key("${demo}" pinned)
if(NOT public_length EQUAL 44 OR NOT pinned STREQUAL public)
  message(FATAL_ERROR "the pinned key '${pinned}' is not the public half '${public}'")
endif()

configure_into("${demo}")
pinned_key("${demo}" again)
file(STRINGS "${public_file}" public_again LIMIT_COUNT 1)
if(NOT again STREQUAL public OR NOT public_again STREQUAL public)
  message(FATAL_ERROR "a second configure changed the demo signing pair")
endif()

set(plain "${WORK_DIR}/plain")
configure_into("${plain}")
pinned_key("${plain}" none)
if(EXISTS "${plain}/demo-signing" OR NOT none STREQUAL "")
  message(FATAL_ERROR "a build without NURV_DEMO_SIGNING made or pinned a demo key")
endif()

file(READ "${NURV_SOURCE_DIR}/scripts/demo" demo_script)
foreach(part "-DNURV_DEMO_SIGNING=ON" "signing_key=\"$build/demo-signing/settings_signing.key\""
             "--signing-key \"$signing_key\"")
  string(FIND "${demo_script}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "scripts/demo does not carry ${part}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
