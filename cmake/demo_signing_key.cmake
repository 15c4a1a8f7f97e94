# The demo build (NURV_DEMO_SIGNING=ON, as scripts/demo configures it) pins
# a signing key of its own: at configure the generator of
# tools/demo_signing_key makes an Ed25519 pair in the build folder (never in
# the sources; a pair already there is kept), its public half becomes the
# application's demo settings key and its secret half, mode 0600, is the
# stand-in's (NURV_DEMO_SIGNING_KEY_FILE, given to it as --signing-key).
option(NURV_DEMO_SIGNING "Generate the demo signing pair at configure and pin its public key" OFF)
if(NURV_DEMO_SIGNING)
  set(nurv_demo_signing_dir "${CMAKE_BINARY_DIR}/demo-signing")
  try_run(nurv_keygen_run nurv_keygen_compiled "${CMAKE_BINARY_DIR}/demo-signing-keygen"
    "${CMAKE_CURRENT_LIST_DIR}/../tools/demo_signing_key/demo_signing_keygen.cpp"
    CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${SODIUM_INCLUDE_DIRS}" "-DLINK_DIRECTORIES=${SODIUM_LIBRARY_DIRS}"
    LINK_LIBRARIES ${SODIUM_LIBRARIES}
    CXX_STANDARD 20
    COMPILE_OUTPUT_VARIABLE nurv_keygen_compile_output
    RUN_OUTPUT_VARIABLE nurv_keygen_run_output
    ARGS "${nurv_demo_signing_dir}")
  if(NOT nurv_keygen_compiled)
    message(FATAL_ERROR "The demo signing key generator does not build:\n${nurv_keygen_compile_output}")
  endif()
  if(NOT nurv_keygen_run EQUAL 0)
    message(FATAL_ERROR "The demo signing key generator failed:\n${nurv_keygen_run_output}")
  endif()
  file(STRINGS "${nurv_demo_signing_dir}/settings_signing.pub" nurv_demo_public_key LIMIT_COUNT 1)
  set(NURV_DEMO_SETTINGS_SIGNING_KEY "${nurv_demo_public_key}" CACHE STRING
    "Demo settings-signing public key (base64) built into the application" FORCE)
  set(NURV_DEMO_SIGNING_KEY_FILE "${nurv_demo_signing_dir}/settings_signing.key")
  message(STATUS "Demo signing key: ${nurv_demo_signing_dir}/settings_signing.pub")
endif()
