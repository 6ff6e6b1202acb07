# Writes the reference with GENERATOR into OUT and compares it with EXPECTED.
execute_process(COMMAND ${GENERATOR} ${DATA} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nbx-reference failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${OUT} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "${EXPECTED} is not what the code writes now (${OUT}); "
                      "build the target update-docs and commit the file")
endif()
