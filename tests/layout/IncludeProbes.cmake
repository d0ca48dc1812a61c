# SPDX-License-Identifier: MIT
# The compiler keeps the layout's arrows: an include that points up or
# sideways does not build, in "…" and in <…> (cmake/VornetIncludes.cmake).
#
# vornet_include_probe(target SEES folders... [ALSO headers...]) adds the test
# layout.compiler.<target>. It compiles small sources with the include
# directories, definitions and options the build gives target's own sources:
# one with a header of each folder of src/ that target may see (SEES, the
# arrows followed as far as they go, written out here rather than taken from
# the build, so that a wrong include set is caught) and the headers ALSO names,
# which must build; and, for each folder it may not see, one that includes a
# header from there in "…" and one in <…>, each of which must fail because
# that header is not found.
set(VORNET_SOURCE_FOLDERS files imaging state actions controls dialogs mainwindow app)

function(vornet_include_probe target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SEES;ALSO")
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/include-probes/${target})
    set(allowed)
    set(forbidden)
    set(quoted "")
    set(angled "")
    foreach(header ${arg_ALSO})
        string(APPEND quoted "#include \"${header}\"\n")
        string(APPEND angled "#include <${header}>\n")
    endforeach()
    foreach(folder ${VORNET_SOURCE_FOLDERS})
        # Any header names the folder; the first and last are used, so that
        # both spellings reach the search and not only the include guard.
        file(GLOB headers RELATIVE ${PROJECT_SOURCE_DIR}/src CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
        list(SORT headers)
        list(GET headers 0 first)
        list(GET headers -1 last)
        if(folder IN_LIST arg_SEES)
            string(APPEND quoted "#include \"${first}\"\n")
            string(APPEND angled "#include <${last}>\n")
        else()
            file(CONFIGURE OUTPUT ${dir}/${folder}_quoted.cpp CONTENT "#include \"${first}\"\n")
            file(CONFIGURE OUTPUT ${dir}/${folder}_angled.cpp CONTENT "#include <${first}>\n")
            list(APPEND forbidden "${dir}/${folder}_quoted.cpp|${first}" "${dir}/${folder}_angled.cpp|${first}")
        endif()
    endforeach()
    file(CONFIGURE OUTPUT ${dir}/allowed_quoted.cpp CONTENT "${quoted}")
    file(CONFIGURE OUTPUT ${dir}/allowed_angled.cpp CONTENT "${angled}")
    list(APPEND allowed ${dir}/allowed_quoted.cpp ${dir}/allowed_angled.cpp)

    file(GENERATE OUTPUT ${dir}/probe.cmake CONTENT
"set(COMPILER [==[${CMAKE_CXX_COMPILER}]==])
set(STANDARD [==[-std=c++${CMAKE_CXX_STANDARD}]==])
set(INCLUDES [==[$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>]==])
set(DEFINES [==[$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>]==])
set(OPTIONS [==[$<TARGET_PROPERTY:${target},COMPILE_OPTIONS>]==])
set(ALLOWED [==[${allowed}]==])
set(FORBIDDEN [==[${forbidden}]==])
")
    add_test(NAME layout.compiler.${target}
             COMMAND ${CMAKE_COMMAND} -DPROBE=${dir}/probe.cmake
                     -P ${PROJECT_SOURCE_DIR}/tests/layout/CheckIncludeProbe.cmake)
endfunction()
