# `cmake --install BUILD --prefix P` puts every program of the table and
# hopsuite in P/bin and hopsuite's launcher in P/libexec/hopsuite, and the
# installed hopsuite runs its siblings there: the audit of the bundled
# examples passes, and a missing sibling is noticed.
# It also prints the project's version.
string(RANDOM LENGTH 8 tag)
set(prefix ${WORK_DIR}/prefix-${tag})
file(REMOVE_RECURSE ${prefix})

function(must)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

must(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

string(REPLACE "," ";" programs "${PROGRAMS}")
file(GLOB installed RELATIVE ${prefix}/bin ${prefix}/bin/*)
set(expected ${programs} hopsuite)
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "P/bin holds [${installed}], expected [${expected}]")
endif()

# The launcher every measured program is started through.
if(NOT EXISTS ${prefix}/${LIBEXEC}/hopsuite/hop-launch)
  message(FATAL_ERROR "no launcher at ${prefix}/${LIBEXEC}/hopsuite/hop-launch")
endif()

# The audit of the bundled examples passes only when all fifteen answer.
execute_process(COMMAND ${prefix}/bin/hopsuite audit ${EXAMPLES}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR NOT out MATCHES "\naudit passed: ")
  message(FATAL_ERROR "installed hopsuite audit: status ${status}, stderr [${err}]\nstdout:\n${out}")
endif()

execute_process(COMMAND ${prefix}/bin/hopsuite --version RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "hopsuite ${VERSION}\n")
  message(FATAL_ERROR "hopsuite --version: status ${status}, [${out}], expected [hopsuite ${VERSION}]")
endif()

# Only the prefix's programs count: without one of them the run cannot be done.
list(GET programs -1 last)
file(REMOVE ${prefix}/bin/${last})
execute_process(COMMAND ${prefix}/bin/hopsuite audit ${EXAMPLES}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 2 OR NOT err MATCHES "${last}")
  message(FATAL_ERROR "with ${last} missing from P/bin: status ${status}, stderr [${err}]")
endif()

file(REMOVE_RECURSE ${prefix})
