# Runs ovrin-db check on the sample sources (KIND=sources) or on the compiled sample
# (KIND=database) and fails unless it exits 0 with no error and with the one intended warning.
if(KIND STREQUAL "sources")
  file(GLOB inputs ${DATA_DIR}/*.ovh)
  set(expected "main\\.ovh:[0-9]+:[0-9]+: warning: reference to 'history', which has no text")
else()
  if(NOT EXISTS "${DATABASE}")
    message(FATAL_ERROR "${DATABASE} is missing: build the sample_database target first")
  endif()
  set(inputs "${DATABASE}")
  set(expected ": subsection 1: warning: reference to subsection [0-9]+, which has no text")
endif()

execute_process(COMMAND ${OVRIN_DB} check ${inputs} RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "${out}${err}")
message("${report}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ovrin-db check exited with ${status}")
endif()

string(REGEX MATCHALL "[^\n]*(warning|error):[^\n]*" problems "${report}")
list(LENGTH problems count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected exactly one warning, got ${count}")
endif()
if(NOT problems MATCHES "${expected}")
  message(FATAL_ERROR "unexpected warning: ${problems}")
endif()
