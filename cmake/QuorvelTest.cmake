# quorvel_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l1 l2])
# One GoogleTest executable, linked against the layer libraries it tests and the
# shared test support, registered with CTest test by test. Every test runs under the
# suite's own fontconfig configuration (tests/support/fonts.conf), not the machine's.
function(quorvel_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} quorvel_testsupport GTest::gtest_main
                          GTest::gmock)
    set(labels ${ARG_LABELS})
    if(NOT labels)
        set(labels unit)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${labels}" TIMEOUT 300
                   ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUORVEL_SOURCE_DIR=${CMAKE_SOURCE_DIR};FONTCONFIG_FILE=${CMAKE_SOURCE_DIR}/tests/support/fonts.conf")
endfunction()
