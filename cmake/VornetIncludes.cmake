# SPDX-License-Identifier: MIT
# Include roots of their own, so that the compiler keeps the layout's arrows.
#
# A folder's headers are named by the folder: "files/FileNames.h". With one
# include root for all of src/, every library could name every header, and an
# include that points up the arrows built. Instead each folder is staged as
# ${VORNET_INCLUDE_ROOT}/<set>/<folder>, a symbolic link to the folder itself,
# and a target is given only the roots it may use: an include of any other
# folder names no file, in "…" and in <…> alike. (A quoted path through "..",
# found from the including file's own folder, is left to tests/layout.)
#
# Staged, not moved: the headers stay beside their sources in src/<folder>,
# where every branch and every look at the history expects them, and a link
# (unlike a copy) is never out of date and opens the real file in an editor or
# a debugger.
set(VORNET_INCLUDE_ROOT ${PROJECT_BINARY_DIR}/include)

# vornet_stage_headers(set folder source): ${VORNET_INCLUDE_ROOT}/<set>/<folder>
# leads to the folder source; target_include_directories(... <set root>) then
# makes "<folder>/X.h" name source/X.h.
function(vornet_stage_headers set folder source)
    set(link ${VORNET_INCLUDE_ROOT}/${set}/${folder})
    file(MAKE_DIRECTORY ${VORNET_INCLUDE_ROOT}/${set})
    if(IS_SYMLINK ${link})
        file(READ_SYMLINK ${link} current)
        if(current STREQUAL source)
            return()
        endif()
        file(REMOVE ${link})
    endif()
    file(CREATE_LINK ${source} ${link} SYMBOLIC)
endfunction()
