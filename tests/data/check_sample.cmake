# Runs ovrin-db check on the sample sources (KIND=sources) or on the compiled sample
# (KIND=database) and fails unless it exits 0 with no error: the sources with no warning at all
# (their one reference to a subsection without text leads to one declared @empty on purpose), the
# database with the one warning for that reference, which a database cannot tell from a slip.
if(KIND STREQUAL "sources")
  file(GLOB inputs ${DATA_DIR}/*.ovh)
  set(expected_count 0)
else()
  set(expected_count 1)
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
if(NOT count EQUAL expected_count)
  message(FATAL_ERROR "expected ${expected_count} warnings, got ${count}")
endif()
if(count GREATER 0 AND NOT problems MATCHES "${expected}")
  message(FATAL_ERROR "unexpected warning: ${problems}")
endif()
