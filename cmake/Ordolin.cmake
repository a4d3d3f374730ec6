# Helpers shared by the folders of the project.

# ordolin_qt_pch(target): precompiled Qt headers keep rebuilds short.
function(ordolin_qt_pch target)
    target_precompile_headers(${target} PRIVATE
        <QtCore/QString> <QtCore/QVariant> <QtCore/QList> <QtCore/QHash>
        <QtCore/QDateTime> <QtSql/QSqlQuery> <QtSql/QSqlDatabase>)
endfunction()

# ordolin_add_test(name [GUI] [LOCALE_RUNS filter] SOURCES ... LIBS ...): one GoogleTest
# program registered with CTest. GUI programs get a widget application (offscreen platform).
# LOCALE_RUNS: the tests the gtest filter selects ("*" for all) are registered again, to run
# under LANG=C.UTF-8 (names ending in "@C.UTF-8") and under LC_ALL=C ("@C"): the programs write
# and read Turkish numbers and dates whatever the machine's locale says. Each of these runs sets
# one variable only (a list does not pass through gtest_discover_tests' PROPERTIES here); the
# test main picks the offscreen platform itself.
function(ordolin_add_test name)
    cmake_parse_arguments(T "GUI" "LOCALE_RUNS" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    if(T_GUI)
        set(entry ordolin_test_main_gui)
    else()
        set(entry ordolin_test_main)
    endif()
    target_link_libraries(${name} PRIVATE ${T_LIBS} ${entry} GTest::gtest)
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 120
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0")
    if(T_LOCALE_RUNS)
        gtest_discover_tests(${name}
            TEST_SUFFIX "@C.UTF-8"
            TEST_FILTER "${T_LOCALE_RUNS}"
            DISCOVERY_TIMEOUT 120
            DISCOVERY_MODE PRE_TEST
            PROPERTIES ENVIRONMENT "LANG=C.UTF-8" ENVIRONMENT_MODIFICATION "LC_ALL=unset:")
        gtest_discover_tests(${name}
            TEST_SUFFIX "@C"
            TEST_FILTER "${T_LOCALE_RUNS}"
            DISCOVERY_TIMEOUT 120
            DISCOVERY_MODE PRE_TEST
            PROPERTIES ENVIRONMENT "LC_ALL=C")
    endif()
endfunction()

# ordolin_add_plain_test(name SOURCES ... LIBS ...): a GoogleTest program of plain C++ (no Qt
# application object), registered with CTest, with AddressSanitizer's leak check on.
function(ordolin_add_plain_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 120
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1")
endfunction()
