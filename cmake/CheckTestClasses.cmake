# SPDX-License-Identifier: MIT
# Run after a test program is linked:
#   cmake -DPROGRAM=<test program> -DEXPECTED=<Class,Class,...> -P CheckTestClasses.cmake
# EXPECTED is the list CTest has an entry for. The program lists the classes
# it registered (--list-classes); any difference fails, naming the classes.
string(REPLACE "," ";" expected "${EXPECTED}")
# The sanitizers' own reports at exit say nothing about the list.
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
execute_process(COMMAND ${PROGRAM} --list-classes
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --list-classes failed (${result}):\n${output}${errors}")
endif()
string(REGEX REPLACE "\n$" "" output "${output}")
string(REPLACE "\n" ";" registered "${output}")

set(neverRun ${registered})
set(missing ${expected})
if(expected)
    list(REMOVE_ITEM neverRun ${expected})
endif()
if(registered)
    list(REMOVE_ITEM missing ${registered})
endif()
if(neverRun OR missing)
    set(text "${PROGRAM}: the test classes it registers differ from its CTest entries.")
    if(neverRun)
        string(JOIN ", " names ${neverRun})
        string(APPEND text "\n  registered, but CTest never runs them: ${names}"
                           "\n  (register each with one line \"VORNET_TEST(Class)\" at the start of the line)")
    endif()
    if(missing)
        string(JOIN ", " names ${missing})
        string(APPEND text "\n  CTest entries without a registered class: ${names}")
    endif()
    message(FATAL_ERROR "${text}")
endif()
