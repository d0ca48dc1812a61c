# SPDX-License-Identifier: MIT
# The Debian package, built by scripts/package.sh with `cpack -G DEB`.
set(CPACK_PACKAGE_NAME vornet)
set(CPACK_PACKAGE_VENDOR "The Vornet developers")
# The maintainer, as the Debian changelog (data/debian/changelog) signs.
set(CPACK_PACKAGE_CONTACT "The Vornet developers <developers@vornet.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "weed out and file folders of pictures")
set(CPACK_PACKAGE_DESCRIPTION
    "Vornet shows the pictures of a folder one at a time. Each one can be deleted,\n"
    "copied or moved into one of four target folders, or left where it is. It\n"
    "never overwrites a file without asking and counts what it deleted and filed.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/vornet/vornet)
# The revision of the Debian changelog's top entry (data/debian/changelog),
# which also makes the package one whose changelog is changelog.Debian.gz.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VORNET_DEBIAN_REVISION})
# The Qt and C++ libraries come from dpkg-shlibdeps. What it cannot see is
# loaded at run time: the TIFF reader is a Qt plugin, and the substitute for
# the fonts the windows ask for by name is Liberation Sans. (The X11 platform
# plugin ships in libqt6gui6, which the libraries already pull in.)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins, fonts-liberation")

include(CPack)
