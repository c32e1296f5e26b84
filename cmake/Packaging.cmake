# Packages people install, all at the version of project() and all written to
# QUENVALE_PACKAGE_DIR (build/packages/); scripts/package makes the three of them:
#   Linux build:   quenvale_<version>_amd64.deb by CPack's DEB generator (target `package`)
#   Windows build: quenvale-<version>-setup.exe by makensis from app/win32/installer.nsi and
#                  quenvale-<version>-windows.zip, the portable program (target
#                  `windows_packages`)
# and the tests that install each of them for real (label "packages"; they need the packages
# made first, so scripts/test runs them after scripts/package).

set(QUENVALE_PACKAGE_DIR ${PROJECT_SOURCE_DIR}/build/packages CACHE PATH
    "Where scripts/package and the package targets write the packages")
set(QUENVALE_PACKAGE_MAINTAINER "Quenvale <quenvale@example.com>" CACHE STRING
    "The Debian package's maintainer: a name and an e-mail address")

if(NOT WIN32)
    include(GNUInstallDirs)
    set(qv_staging ${CMAKE_BINARY_DIR}/packaging)
    set(qv_docs ${CMAKE_INSTALL_DATADIR}/doc/quenvale)
    # Debian wants the changelog and the manual page compressed the reproducible way (no
    # name, no time stamp).
    configure_file(${PROJECT_SOURCE_DIR}/app/linux/changelog.in ${qv_staging}/changelog.Debian
        @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/app/linux/quenvale.1.in ${qv_staging}/quenvale.1 @ONLY)
    foreach(file changelog.Debian quenvale.1)
        execute_process(COMMAND gzip -9nc ${qv_staging}/${file}
            OUTPUT_FILE ${qv_staging}/${file}.gz COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    install(FILES ${PROJECT_SOURCE_DIR}/app/linux/copyright ${qv_staging}/changelog.Debian.gz
        DESTINATION ${qv_docs})
    install(FILES ${qv_staging}/quenvale.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGE_NAME quenvale)
    set(CPACK_PACKAGE_VENDOR Quenvale)
    set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
    set(CPACK_PACKAGE_CONTACT "${QUENVALE_PACKAGE_MAINTAINER}")
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multi-monitor screen viewer and screenshot tool")
    # Lines under 80 characters, as Debian's description fields want them.
    string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
        "Quenvale shows the live picture of the computer's monitors in one window,"
        "all of them together or one at a time, and takes screenshots of them, also"
        "with the system-wide hotkey Ctrl+Alt+J. The picture on show can be saved as"
        "a JPEG, BMP or PNG file or copied to the clipboard. It runs on X11, on wlroots"
        "Wayland compositors and, through the desktop portal, on GNOME and KDE.")
    set(CPACK_PACKAGE_DIRECTORY ${qv_staging}/cpack)
    set(CPACK_OUTPUT_FILE_PREFIX ${QUENVALE_PACKAGE_DIR})
    # A shipped program carries no debugging symbols (and with them no build paths).
    set(CPACK_STRIP_FILES ON)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUENVALE_WEB_SITE_ADDRESS}")
    # Depends from the libraries the program links (dpkg-shlibdeps), not from a list kept by
    # hand.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
    include(CPack)
endif()

if(WIN32)
    find_program(QUENVALE_MAKENSIS makensis REQUIRED)
    set(qv_staging ${CMAKE_BINARY_DIR}/packaging)
    set(qv_portable quenvale-${PROJECT_VERSION})
    set(qv_exe ${qv_staging}/${qv_portable}/quenvale.exe)
    set(qv_setup ${QUENVALE_PACKAGE_DIR}/quenvale-${PROJECT_VERSION}-setup.exe)
    set(qv_zip ${QUENVALE_PACKAGE_DIR}/quenvale-${PROJECT_VERSION}-windows.zip)
    # The read-me with Windows line ends, for Notepad.
    configure_file(${PROJECT_SOURCE_DIR}/app/win32/README.txt.in
        ${qv_staging}/${qv_portable}/README.txt @ONLY NEWLINE_STYLE CRLF)
    add_custom_command(OUTPUT ${qv_exe}
        COMMAND ${CMAKE_STRIP} -o ${qv_exe} $<TARGET_FILE:quenvale>
        DEPENDS quenvale
        COMMENT "Stripping quenvale.exe for the packages")
    add_custom_command(OUTPUT ${qv_setup}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${QUENVALE_PACKAGE_DIR}
        COMMAND ${QUENVALE_MAKENSIS} -V2 -WX -DVERSION=${PROJECT_VERSION} -DEXE=${qv_exe}
            -DICON=${PROJECT_SOURCE_DIR}/app/win32/quenvale.ico -DOUTFILE=${qv_setup}
            ${PROJECT_SOURCE_DIR}/app/win32/installer.nsi
        DEPENDS ${qv_exe} ${PROJECT_SOURCE_DIR}/app/win32/installer.nsi
        COMMENT "Making quenvale-${PROJECT_VERSION}-setup.exe")
    add_custom_command(OUTPUT ${qv_zip}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${QUENVALE_PACKAGE_DIR}
        COMMAND ${CMAKE_COMMAND} -E rm -f ${qv_zip}
        COMMAND ${CMAKE_COMMAND} -E tar cf ${qv_zip} --format=zip ${qv_portable}
        WORKING_DIRECTORY ${qv_staging}
        DEPENDS ${qv_exe} ${qv_staging}/${qv_portable}/README.txt
        COMMENT "Making quenvale-${PROJECT_VERSION}-windows.zip")
    add_custom_target(windows_packages DEPENDS ${qv_setup} ${qv_zip})
endif()

# The packages installed for real. Not in the sanitizer build, whose programs are not the ones
# packaged.
if(NOT QUENVALE_SANITIZE)
    set(qv_package_tests ${PROJECT_SOURCE_DIR}/tests/packages)
    if(NOT WIN32)
        add_test(NAME package_deb COMMAND bash ${qv_package_tests}/deb.sh)
        set_tests_properties(package_deb PROPERTIES
            LABELS "packages;e2e;linux"
            TIMEOUT 600
            SKIP_RETURN_CODE 77
            # apt-get and dpkg take one machine-wide lock.
            RESOURCE_LOCK dpkg
            ENVIRONMENT "E2E_NAME=package_deb;E2E_WORK=${CMAKE_BINARY_DIR}/tests/packages-work;QV_MENU_KEYS=$<TARGET_FILE:qv_menu_keys>;QV_DEB=${QUENVALE_PACKAGE_DIR}/quenvale_${PROJECT_VERSION}_amd64.deb;QV_VERSION=${PROJECT_VERSION};QV_APP_ID=${QUENVALE_APP_ID};QV_SOURCE_DIR=${PROJECT_SOURCE_DIR};QV_XVFB=${PROJECT_SOURCE_DIR}/tests/harness/xvfb.sh")
        # The same package installed with apt into the Debian 13 root of tests/harness/roots.sh
        # (in an overlay: the root stays as it is) and started there; skipped where that root
        # is not made. apt may download a few hundred megabytes there on a slow network. It
        # uses the root's dpkg, not this machine's: no lock with package_deb.
        add_test(NAME package_deb_trixie COMMAND bash ${qv_package_tests}/deb_trixie.sh)
        set_tests_properties(package_deb_trixie PROPERTIES
            LABELS "packages;roots"
            TIMEOUT 900
            SKIP_RETURN_CODE 77
            ENVIRONMENT "E2E_NAME=package_deb_trixie;E2E_WORK=${CMAKE_BINARY_DIR}/tests/packages-work;E2E_TIME_LIMIT=870;QV_DEB=${QUENVALE_PACKAGE_DIR}/quenvale_${PROJECT_VERSION}_amd64.deb;QV_VERSION=${PROJECT_VERSION};QV_APP_ID=${QUENVALE_APP_ID};QV_SOURCE_DIR=${PROJECT_SOURCE_DIR};QV_XVFB=${PROJECT_SOURCE_DIR}/tests/harness/xvfb.sh")
    else()
        foreach(case "installer|windows_installer.sh|${qv_setup}" "zip|windows_zip.sh|${qv_zip}")
            string(REPLACE "|" ";" parts "${case}")
            list(GET parts 0 name)
            list(GET parts 1 script)
            list(GET parts 2 file)
            add_test(NAME package_windows_${name} COMMAND bash ${qv_package_tests}/${script} ${file})
            set_tests_properties(package_windows_${name} PROPERTIES
                LABELS "packages;e2e;wine"
                TIMEOUT 420
                ENVIRONMENT "E2E_NAME=package_windows_${name};E2E_WORK=${CMAKE_BINARY_DIR}/tests/packages-work;QV_VERSION=${PROJECT_VERSION}")
        endforeach()
    endif()
endif()
