# The Debian package, built by scripts/package: build/quorvel_VERSION_ARCH.deb. Its
# dependencies on shared libraries are worked out by dpkg-shlibdeps from what the
# program links; the fonts it prints with and the highlighting's language definitions are
# named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print plain text files, several pages to a sheet")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Quorvel lays plain text files out as logical pages, several to a printer sheet, with\n"
    "headings, frames and line numbers, and prints them on CUPS queues or to PDF and\n"
    "PostScript files, from a small queue window or from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quorvel developers <quorvel@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, fonts-dejavu-core, libsource-highlight-common")
# Chinese, Japanese and Korean text; Devanagari; Thai
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, fonts-lohit-deva, fonts-tlwg-garuda-ttf")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups")
include(CPack)
