# Installs the build into an empty prefix and runs the installed nbx on an example
# from another folder: it must find its data under the prefix, not in the build.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE iInstall OUTPUT_QUIET)
if(NOT iInstall EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${iInstall}")
endif()
foreach(sFile bin/nbx share/nimbracomp3/nbx.cgt share/nimbracomp3/nbxres.vb share/nimbracomp3/start.txt
              share/nimbracomp3/language.md share/nimbracomp3/examples/procedures.vb
              share/applications/nimbracomp3.desktop share/icons/hicolor/scalable/apps/nimbracomp3.svg
              share/mime/packages/nimbracomp3.xml share/doc/nimbracomp3/copyright)
  if(NOT EXISTS ${PREFIX}/${sFile})
    message(FATAL_ERROR "not installed: ${sFile}")
  endif()
endforeach()
execute_process(COMMAND ${PREFIX}/bin/nbx run ${PREFIX}/share/nimbracomp3/examples/hello.vb
                WORKING_DIRECTORY ${PREFIX} RESULT_VARIABLE iRun OUTPUT_VARIABLE sOut ERROR_VARIABLE sErr)
file(READ ${EXAMPLES}/hello.out sExpected)
if(NOT iRun EQUAL 0 OR NOT sOut STREQUAL sExpected)
  message(FATAL_ERROR "installed nbx run gave ${iRun}:\n${sOut}${sErr}\nexpected:\n${sExpected}")
endif()
file(REMOVE_RECURSE ${PREFIX})
