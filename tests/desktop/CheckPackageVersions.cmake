# SPDX-License-Identifier: MIT
# The package's version is the project's in both places a release is written
# down by hand: the top entry of the Debian changelog and the newest release
# of the AppStream metainfo.
#
#   cmake -DVERSION=<project version> -DCHANGELOG=<changelog> -DMETAINFO=<metainfo> -P CheckPackageVersions.cmake
foreach(var VERSION CHANGELOG METAINFO)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

file(STRINGS ${CHANGELOG} head LIMIT_COUNT 1)
if(NOT head MATCHES "^vornet \\(([^)-]+)-[^)]+\\) ")
    message(FATAL_ERROR "${CHANGELOG} begins with no entry \"vornet (VERSION-REVISION)\": ${head}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(FATAL_ERROR "${CHANGELOG}: the top entry is for ${CMAKE_MATCH_1}, the project is ${VERSION}")
endif()

file(READ ${METAINFO} meta)
if(NOT meta MATCHES "<releases>[ \n]*<release version=\"([^\"]+)\"")
    message(FATAL_ERROR "${METAINFO} names no release")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(FATAL_ERROR "${METAINFO}: the newest release is ${CMAKE_MATCH_1}, the project is ${VERSION}")
endif()
message(STATUS "changelog and metainfo name version ${VERSION}")
