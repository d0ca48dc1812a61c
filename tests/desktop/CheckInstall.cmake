# SPDX-License-Identifier: MIT
# Installs the build into an empty staging prefix and checks that every file a
# desktop needs is where it looks for it, and that the files name each other
# consistently: the launcher's icon name, the metainfo's launchable, the
# rendered icon's size. The manual page and the Debian copyright and changelog
# go where man and dpkg look for them.
#
#   cmake -DBUILD_DIR=<build> -DSTAGING=<empty folder> -DAPP_ID=<id> -P CheckInstall.cmake
foreach(var BUILD_DIR STAGING APP_ID)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${STAGING})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGING}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}")
endif()

set(program ${STAGING}/bin/vornet)
set(desktop ${STAGING}/share/applications/${APP_ID}.desktop)
set(svg ${STAGING}/share/icons/hicolor/scalable/apps/${APP_ID}.svg)
set(png ${STAGING}/share/icons/hicolor/48x48/apps/${APP_ID}.png)
set(metainfo ${STAGING}/share/metainfo/${APP_ID}.metainfo.xml)
set(manual ${STAGING}/share/man/man1/vornet.1.gz)
set(docs ${STAGING}/share/doc/vornet)
set(missing)
foreach(f ${program} ${desktop} ${svg} ${png} ${metainfo} ${manual} ${docs}/copyright ${docs}/changelog.Debian.gz)
    if(NOT EXISTS ${f} OR IS_DIRECTORY ${f})
        list(APPEND missing ${f})
    endif()
endforeach()
if(missing)
    list(JOIN missing "\n  " missing)
    message(FATAL_ERROR "not installed:\n  ${missing}\ninstall log:\n${out}")
endif()

file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${program} RESOLVED_DEPENDENCIES_VAR libs
     UNRESOLVED_DEPENDENCIES_VAR unresolved)
if(unresolved)
    message(FATAL_ERROR "bin/vornet needs libraries that cannot be found: ${unresolved}")
endif()
execute_process(COMMAND test -x ${program} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "bin/vornet is not executable")
endif()

# A PNG's IHDR chunk holds the width and height as big-endian 32-bit numbers.
file(READ ${png} signature LIMIT 8 HEX)
file(READ ${png} size OFFSET 16 LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT size STREQUAL "0000003000000030")
    message(FATAL_ERROR "${png} is not a 48x48 PNG (signature ${signature}, size ${size})")
endif()
file(READ ${svg} head LIMIT 400)
if(NOT head MATCHES "<svg")
    message(FATAL_ERROR "${svg} is not an SVG picture")
endif()

file(STRINGS ${desktop} icon_line REGEX "^Icon=")
file(STRINGS ${desktop} exec_line REGEX "^Exec=")
if(NOT icon_line STREQUAL "Icon=${APP_ID}")
    message(FATAL_ERROR "the launcher asks for '${icon_line}', the icon installs as ${APP_ID}")
endif()
if(NOT exec_line MATCHES "^Exec=vornet( |$)")
    message(FATAL_ERROR "the launcher starts '${exec_line}', the program installs as bin/vornet")
endif()
file(READ ${metainfo} meta)
if(NOT meta MATCHES "<id>${APP_ID}</id>"
   OR NOT meta MATCHES "<launchable type=\"desktop-id\">${APP_ID}.desktop</launchable>")
    message(FATAL_ERROR "the metainfo does not name ${APP_ID} as its id and its launcher")
endif()
message(STATUS "installed into ${STAGING}: bin/vornet, launcher, icons, metainfo, manual page, copyright, changelog")
