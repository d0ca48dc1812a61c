# SPDX-License-Identifier: MIT
# Installs the build into an empty staging prefix, makes it the user's data
# folder of a scratch home and asks GIO, as a file manager does, which
# programs open each type: Vornet must be among them for every type its
# launcher names, and for no type it does not read. xdg-mime, which xdg-open
# asks outside GNOME and KDE, must give it for the types `file` reports for
# HEIC and PCX pictures (image/heic, image/x-pcx: aliases it does not
# resolve) as well as for a JPEG and a NEF.
#
#   cmake -DBUILD_DIR=<build> -DSTAGING=<empty folder> -DAPP_ID=<id> -DGIO=<gio>
#         -DUPDATE_DESKTOP_DATABASE=<update-desktop-database> -DXDG_MIME=<xdg-mime> -P CheckOpenWith.cmake
foreach(var BUILD_DIR STAGING APP_ID GIO UPDATE_DESKTOP_DATABASE XDG_MIME)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${STAGING})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGING}/prefix
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}")
endif()
set(applications ${STAGING}/prefix/share/applications)
set(desktop ${applications}/${APP_ID}.desktop)

file(STRINGS ${desktop} exec_line REGEX "^Exec=")
if(NOT exec_line STREQUAL "Exec=vornet %F")
    message(FATAL_ERROR "the launcher starts '${exec_line}': a file manager's files reach it only with %F")
endif()
file(STRINGS ${desktop} mime_line REGEX "^MimeType=")
# file(STRINGS) escapes the semicolons that separate the types.
string(REGEX REPLACE "^MimeType=" "" types "${mime_line}")
string(REPLACE "\\;" ";" types "${types}")
list(REMOVE_ITEM types "")
list(LENGTH types count)
if(count EQUAL 0)
    message(FATAL_ERROR "the launcher names no MimeType")
endif()

# GIO reads the types from the cache that the desktop-file-utils trigger
# builds when a package installs a launcher.
execute_process(COMMAND ${UPDATE_DESKTOP_DATABASE} ${applications}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "update-desktop-database failed (${rc}):\n${out}")
endif()

# GIO offers a launcher only when its program is on the PATH; the shared MIME
# database (types and aliases) stays the system's.
file(MAKE_DIRECTORY ${STAGING}/home ${STAGING}/config)
# xdg-mime asks GIO or KDE's tools in their desktops; without one it reads
# the caches itself, as it does on a window manager of its own.
set(scratch_env
    --unset=XDG_CURRENT_DESKTOP --unset=DESKTOP_SESSION --unset=XDG_SESSION_DESKTOP --unset=KDE_FULL_SESSION
    --unset=GNOME_DESKTOP_SESSION_ID --unset=MATE_DESKTOP_SESSION_ID --unset=DISPLAY --unset=WAYLAND_DISPLAY
    "PATH=${STAGING}/prefix/bin:$ENV{PATH}" "HOME=${STAGING}/home" "XDG_DATA_HOME=${STAGING}/prefix/share"
    "XDG_CONFIG_HOME=${STAGING}/config" "XDG_CONFIG_DIRS=${STAGING}/config" "XDG_DATA_DIRS=/usr/local/share:/usr/share"
    "XDG_CACHE_HOME=${STAGING}/cache")

# True in `result` when `gio mime TYPE` lists the launcher among the programs
# registered for the type.
function(registered_for type result)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${scratch_env} ${GIO} mime ${type}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "gio mime ${type} failed (${rc}):\n${listing}${errors}")
    endif()
    string(REGEX MATCH "Registered applications:\n(\t[^\n]*\n)*" registered "${listing}")
    string(FIND "${registered}" "\t${APP_ID}.desktop\n" at)
    if(at LESS 0)
        set(${result} FALSE PARENT_SCOPE)
    else()
        set(${result} TRUE PARENT_SCOPE)
    endif()
    set(gio_listing "${listing}" PARENT_SCOPE)
endfunction()

set(unlisted)
foreach(type ${types})
    registered_for(${type} listed)
    if(NOT listed)
        list(APPEND unlisted "${type}:\n${gio_listing}")
    endif()
endforeach()
if(unlisted)
    list(JOIN unlisted "\n" unlisted)
    message(FATAL_ERROR "gio mime does not list ${APP_ID}.desktop for\n${unlisted}")
endif()

# Types Vornet does not read: a launcher that claimed more would show here.
foreach(type image/svg+xml image/jxl image/x-dcraw text/plain inode/directory)
    registered_for(${type} listed)
    if(listed)
        message(FATAL_ERROR "gio mime lists ${APP_ID}.desktop for ${type}, which it does not read:\n${gio_listing}")
    endif()
endforeach()

foreach(type image/jpeg image/heic image/x-pcx image/x-nikon-nef)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${scratch_env} ${XDG_MIME} query default ${type}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE default ERROR_VARIABLE errors
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT rc EQUAL 0 OR NOT default STREQUAL "${APP_ID}.desktop")
        message(FATAL_ERROR "xdg-mime query default ${type} gives '${default}' (${rc}), not ${APP_ID}.desktop\n${errors}")
    endif()
endforeach()
message(STATUS "gio lists ${APP_ID}.desktop for its ${count} types, xdg-mime gives it for image/heic and image/x-pcx")
