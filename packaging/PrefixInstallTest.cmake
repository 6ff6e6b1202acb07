# Installs the build into an empty prefix, moves the prefix to another folder and
# runs the three installed programs from there: each must find its data under the
# prefix wherever it is, and nothing of the build (no path of it is in the
# programs, and the build's data files are never looked at).
#   -DBUILD_DIR=... -DPREFIX=... -DEXAMPLES=... -DGUI=ON|OFF -DCHECK_PATHS=ON|OFF
file(REMOVE_RECURSE ${PREFIX} ${PREFIX}-moved)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE iInstall OUTPUT_QUIET)
if(NOT iInstall EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${iInstall}")
endif()
set(tFiles bin/nbx bin/nbxgram share/nimbracomp3/nbx.cgt share/nimbracomp3/nbx.grm share/nimbracomp3/nbxres.vb
           share/nimbracomp3/start.txt share/nimbracomp3/language.md share/nimbracomp3/examples/procedures.vb
           share/applications/nimbracomp3.desktop share/icons/hicolor/scalable/apps/nimbracomp3.svg
           share/mime/packages/nimbracomp3.xml
           share/doc/nimbracomp3/copyright share/doc/nimbracomp3/changelog.gz share/doc/nimbracomp3/README.md
           share/doc/nimbracomp3/language.md share/doc/nimbracomp3/architecture.md share/doc/nimbracomp3/vm.md
           share/doc/nimbracomp3/nbxgram.md
           share/man/man1/nbx.1.gz share/man/man1/nbxgram.1.gz share/man/man1/nimbracomp3.1.gz
           share/bash-completion/completions/nbx share/bash-completion/completions/nbxgram)
if(GUI)
  list(APPEND tFiles bin/nimbracomp3)
endif()
foreach(sFile IN LISTS tFiles)
  if(NOT EXISTS ${PREFIX}/${sFile})
    message(FATAL_ERROR "not installed: ${sFile}")
  endif()
endforeach()
# (Debug information names the build's folders, so only a build without it is searched.)
foreach(sProgram nbx nbxgram nimbracomp3)
  if(CHECK_PATHS AND EXISTS ${PREFIX}/bin/${sProgram})
    file(STRINGS ${PREFIX}/bin/${sProgram} tBuildPaths REGEX "${BUILD_DIR}")
    if(tBuildPaths)
      message(FATAL_ERROR "${sProgram} holds a path of the build: ${tBuildPaths}")
    endif()
  endif()
endforeach()

# The prefix somewhere else, the first one gone.
file(RENAME ${PREFIX} ${PREFIX}-moved)
set(P ${PREFIX}-moved)
set(sData ${P}/share/nimbracomp3)

function(expect_run sWhat iExpected)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${P} TIMEOUT 120
                  RESULT_VARIABLE iRun OUTPUT_VARIABLE sOut ERROR_VARIABLE sErr)
  if(NOT iRun STREQUAL "${iExpected}")
    message(FATAL_ERROR "${sWhat}: exit ${iRun}, expected ${iExpected}:\n${sOut}${sErr}")
  endif()
  set(sOut "${sOut}" PARENT_SCOPE)
endfunction()

expect_run("nbx run" 0 ${P}/bin/nbx run ${sData}/examples/hello.vb)
file(READ ${EXAMPLES}/hello.out sExpected)
if(NOT sOut STREQUAL sExpected)
  message(FATAL_ERROR "installed nbx run printed:\n${sOut}\nexpected:\n${sExpected}")
endif()
expect_run("nbx --version" 0 ${P}/bin/nbx --version)
expect_run("nbxgram --version" 0 ${P}/bin/nbxgram --version)
if(NOT sOut MATCHES "^nbxgram [0-9]+\\.[0-9]+\\.[0-9]+\n$")
  message(FATAL_ERROR "nbxgram --version printed: ${sOut}")
endif()
# The installed grammar builds to the installed table, byte for byte.
expect_run("nbxgram" 0 ${P}/bin/nbxgram ${sData}/nbx.grm -o ${P}/rebuilt.cgt)
file(SHA256 ${P}/rebuilt.cgt sRebuilt)
file(SHA256 ${sData}/nbx.cgt sShipped)
if(NOT sRebuilt STREQUAL sShipped)
  message(FATAL_ERROR "nbxgram built another table from the installed nbx.grm than the installed nbx.cgt")
endif()
if(GUI)
  expect_run("nimbracomp3 --version" 0 ${P}/bin/nimbracomp3 --version)
  if(NOT sOut MATCHES "^nimbracomp3 [0-9]+\\.[0-9]+\\.[0-9]+\n$")
    message(FATAL_ERROR "nimbracomp3 --version printed: ${sOut}")
  endif()
  # The window on Qt's offscreen platform: the workbench opens, runs and steps an
  # example with the installed table and library, and draws itself.
  expect_run("nimbracomp3 offscreen" 0 ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
             ${P}/bin/nimbracomp3 --screenshots ${P}/shots ${sData}/examples/hello.vb)
  foreach(sPicture hello-run hello-stepping hello-parsing)
    if(NOT EXISTS ${P}/shots/${sPicture}.png)
      message(FATAL_ERROR "the installed workbench drew no ${sPicture}.png")
    endif()
  endforeach()
endif()
file(REMOVE_RECURSE ${P})
