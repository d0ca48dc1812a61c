# SPDX-License-Identifier: MIT
# Makes the Debian package from the build, in a folder of its own, and has
# lintian check it: an error fails, warnings and notes are shown.
#
#   cmake -DBUILD_DIR=<build> -DOUTPUT=<empty folder> -DCPACK=<cpack> -DLINTIAN=<lintian> -P CheckLintian.cmake
foreach(var BUILD_DIR OUTPUT CPACK LINTIAN)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${OUTPUT})
file(MAKE_DIRECTORY ${OUTPUT})
execute_process(COMMAND ${CPACK} -G DEB -B ${OUTPUT} --config ${BUILD_DIR}/CPackConfig.cmake
                WORKING_DIRECTORY ${BUILD_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB debs ${OUTPUT}/vornet_*.deb)
list(LENGTH debs count)
if(NOT rc EQUAL 0 OR NOT count EQUAL 1)
    message(FATAL_ERROR "cpack made ${count} packages (${rc}):\n${out}")
endif()
execute_process(COMMAND ${LINTIAN} --fail-on error --display-info ${debs}
                RESULT_VARIABLE rc OUTPUT_VARIABLE findings ERROR_VARIABLE errors)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lintian ${debs} (${rc}):\n${findings}${errors}")
endif()
message(STATUS "lintian ${debs}: no errors\n${findings}")
