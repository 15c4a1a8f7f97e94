# The readers the libFuzzer targets link, compiled here with the fuzz
# instrumentation, rather than all of app_core and app_cache: the fuzz build
# stays a fraction of a full build. A family names whole folders of app/
# (FOLDERS), globbed as the application's libraries glob theirs, wherever
# every source of the folder builds on the families: a source added to such a
# folder reaches the test build and the fuzz build alike. Single files
# (SOURCES) are listed only from folders that also hold sources needing what
# the fuzz build leaves out (Widgets, the application's screens and
# services). scripts/check-fuzz-sources (run by the test command) reads these
# lists: a listed source whose included header's source, or whose library,
# is not here fails it, and so does a source two families compile. Several
# libraries, so that the text and JSON targets are ready before the
# database, cache, document and sync readers are compiled.
function(nurv_add_fuzz_readers name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;SOURCES;DEPS" ${ARGN})
  set(sources ${ARG_SOURCES})
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB_RECURSE folder_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/app/${folder}/*.cpp")
    list(APPEND sources ${folder_sources})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_compile_options(${name} PRIVATE ${NURV_WARNINGS})
  # The fuzz build is one pass that nobody edits in: large batches.
  nurv_use_unity_batches(${name} BATCH_SIZE 32)
endfunction()

nurv_add_fuzz_readers(nurv_fuzz_readers
  FOLDERS core/base core/crypto core/enums core/errors core/json core/text core/words
  SOURCES ${CMAKE_SOURCE_DIR}/app/core/net/api_error_mapping.cpp ${CMAKE_SOURCE_DIR}/app/core/net/backend_config.cpp
    ${CMAKE_SOURCE_DIR}/app/core/net/http_types.cpp ${CMAKE_SOURCE_DIR}/app/core/update/update_manifest.cpp
    ${CMAKE_SOURCE_DIR}/app/core/update/update_version.cpp ${CMAKE_SOURCE_DIR}/tests/support/fake_clock.cpp
    ${CMAKE_SOURCE_DIR}/app/support/remote_control_messages.cpp
  DEPS Qt6::Core Qt6::Gui Qt6::Network nlohmann_json::nlohmann_json PkgConfig::SODIUM PkgConfig::QRCODEGEN)
target_include_directories(nurv_fuzz_readers PUBLIC ${CMAKE_SOURCE_DIR}/app ${CMAKE_SOURCE_DIR}/tests
  ${CMAKE_CURRENT_SOURCE_DIR})
if(NURV_BACKEND_BASE_URL)
  target_compile_definitions(nurv_fuzz_readers PRIVATE NURV_BACKEND_BASE_URL="${NURV_BACKEND_BASE_URL}")
endif()
nurv_add_fuzz_readers(nurv_fuzz_cache_readers
  FOLDERS core/sqlite core/files core/database cache/store cache/records
  SOURCES ${CMAKE_SOURCE_DIR}/app/core/records/money_value.cpp
  DEPS nurv_fuzz_readers PkgConfig::SQLITE3)


# The layout, catalogue and settings documents of the workspace arrangement
# (its views are left out: they need Widgets), with the session records and
# section rights they name.
set(navigation "${CMAKE_SOURCE_DIR}/app/navigation")
file(GLOB layout_sources CONFIGURE_DEPENDS "${navigation}/layout/*.cpp")
nurv_add_fuzz_readers(nurv_fuzz_document_readers
  SOURCES ${layout_sources} ${navigation}/catalog/catalog_document.cpp
    ${navigation}/publication/common_settings_document.cpp ${navigation}/publication/local_settings_draft.cpp
    ${navigation}/publication/settings_control_head.cpp ${CMAKE_SOURCE_DIR}/app/session/access/section_permissions.cpp
  FOLDERS navigation/sections session/records
  DEPS nurv_fuzz_cache_readers)

# The sync engine's readers of server answers and stored outbox events, with
# what they reach of the network client, the sign-in and the outbox.
set(fuzz_sync_sources
  core/net/api_client.cpp core/net/app_build_identity.cpp core/net/app_http_client.cpp core/net/legacy_api_client.cpp
  core/net/offline_window.cpp core/platform/sodium_data_protector.cpp core/secrets/dpapi_protector.cpp
  session/signin/device_registration.cpp session/signin/device_registration_preconditions.cpp
  session/signin/login.cpp session/signin/session_calls.cpp)
list(TRANSFORM fuzz_sync_sources PREPEND "${CMAKE_SOURCE_DIR}/app/")
nurv_add_fuzz_readers(nurv_fuzz_sync_readers SOURCES ${fuzz_sync_sources}
  FOLDERS cache/legacy/snapshot cache/lists core/async core/photos session/scope session/store sync/journal
    sync/legacy sync/outbox sync/pull sync/refresh sync/runs sync/status sync/transport sync/triggers
  DEPS nurv_fuzz_document_readers QCoro6::Core QCoro6::Network)

# The feature readers of server answers and stored documents: the register
# and card terminal answers, the client shadow documents, the passport change
# notices and club card states, the bike identity transfer preview, the
# partner record, the booking date filters, the v3 command wire and the rule
# distribution delivery, with the signed rule documents it checks. Also the
# partner client, the payroll calculations and snapshots and the supplier
# document import answers.
set(fuzz_feature_sources
  bookings/rules/date_range.cpp
  staff/payroll/payroll_calculation.cpp staff/payroll/payroll_snapshot.cpp
  stock/galeon/galeon_import_records.cpp stock/galeon/stock_import_decisions.cpp
  cash/shifts/register/kassa_shift_answer.cpp
  clients/pilot/client_shadow_documents.cpp
  clients/screens/clubcard/club_card_access_state.cpp
  fiscal/api/kassa_api_client.cpp fiscal/api/kassa_operation.cpp fiscal/receipts/kassa_subject_payments.cpp
  inventory/fleet/partner_profile.cpp inventory/transfer/bike_identity_transfer_preview.cpp
  rentals/operations/contracts/require_json_text_field.cpp
  rules/distribution/distribution_delivery.cpp rules/distribution/distribution_head.cpp
  rules/distribution/distribution_page.cpp rules/distribution/signed_distribution_document.cpp)
list(TRANSFORM fuzz_feature_sources PREPEND "${CMAKE_SOURCE_DIR}/app/")
nurv_add_fuzz_readers(nurv_fuzz_feature_readers SOURCES ${fuzz_feature_sources}
  FOLDERS clients/notices commands/contracts commands/envelope commands/fields commands/shadow commands/wire
    partners/client rules/canonical rules/package rules/snapshot
  DEPS nurv_fuzz_sync_readers)

# The point computer's remote session with its peer handling and what it
# reaches of the signalling client, the audit outbox, the capture calls and
# the timers.
set(fuzz_remote_sources
  core/records/ice_candidate.cpp
  core/platform/app_window_functions.cpp core/platform/xtest_desktop_input_api.cpp
  core/records/ice_restart_window.cpp core/startup/app_window_calls.cpp
  core/startup/window_channel_handler.cpp
  support/capture/capture_streams.cpp support/capture/window_identity_calls.cpp support/remote_session_notifier.cpp
  support/remote_signaling_client.cpp support/remote_signals.cpp support/remote_support_audit.cpp
  support/remote_support_records.cpp support/remote_webrtc_stack.cpp)
list(TRANSFORM fuzz_remote_sources PREPEND "${CMAKE_SOURCE_DIR}/app/")
nurv_add_fuzz_readers(nurv_fuzz_remote_readers SOURCES ${fuzz_remote_sources} FOLDERS support/peer
  DEPS nurv_fuzz_feature_readers PkgConfig::XTST)
# The X headers' macros stay in the one source that includes them.
set_source_files_properties(${CMAKE_SOURCE_DIR}/app/core/platform/xtest_desktop_input_api.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
