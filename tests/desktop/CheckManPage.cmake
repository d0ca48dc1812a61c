# SPDX-License-Identifier: MIT
# The manual page formats without a warning from man and groff, and its NAME
# section gives the one-line description that whatis and apropos show.
#
#   cmake -DMAN_PAGE=<vornet.1> -DMAN=<man> -DLEXGROG=<lexgrog> -P CheckManPage.cmake
foreach(var MAN_PAGE MAN LEXGROG)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

# As lintian formats it: every warning of the formatter on standard error.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80 MANROFFSEQ=
                        ${MAN} --warnings -E UTF-8 -l -Tutf8 -Z ${MAN_PAGE}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE warnings)
if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "man ${MAN_PAGE} (${rc}):\n${warnings}")
endif()
execute_process(COMMAND ${LEXGROG} ${MAN_PAGE} RESULT_VARIABLE rc OUTPUT_VARIABLE whatis ERROR_VARIABLE whatis)
if(NOT rc EQUAL 0 OR NOT whatis MATCHES "\"vornet - [^\"]+\"")
    message(FATAL_ERROR "the manual page has no NAME line for whatis (${rc}): ${whatis}")
endif()
message(STATUS "${whatis}")
