# Makes the .deb of this build in a folder of its own and has lintian check it:
# no error and no warning.
#   -DBUILD_DIR=... -DOUT=... -DLINTIAN=...
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${OUT}
                RESULT_VARIABLE iPack OUTPUT_VARIABLE sOut ERROR_VARIABLE sErr)
if(NOT iPack EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${iPack}\n${sOut}${sErr}")
endif()
file(GLOB tDebs ${OUT}/*.deb)
list(LENGTH tDebs iDebs)
if(NOT iDebs EQUAL 1)
  message(FATAL_ERROR "cpack made ${iDebs} packages: ${tDebs}")
endif()
execute_process(COMMAND ${LINTIAN} --tag-display-limit 0 ${tDebs}
                RESULT_VARIABLE iLint OUTPUT_VARIABLE sOut ERROR_VARIABLE sErr)
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" tFound "${sOut}")
if(tFound OR NOT iLint EQUAL 0)
  message(FATAL_ERROR "lintian (exit ${iLint}):\n${sOut}${sErr}")
endif()
file(REMOVE_RECURSE ${OUT})
