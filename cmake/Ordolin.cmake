# Helpers shared by the folders of the project.

# ordolin_qt_pch(target): precompiled Qt headers keep rebuilds short.
function(ordolin_qt_pch target)
    target_precompile_headers(${target} PRIVATE
        <QtCore/QString> <QtCore/QVariant> <QtCore/QList> <QtCore/QHash>
        <QtCore/QDateTime> <QtSql/QSqlQuery> <QtSql/QSqlDatabase>)
endfunction()

# ordolin_separate_units(file ...): sources compiled on their own, outside the target's unity
# batches, because they define file-local names that another file of the target defines too.
function(ordolin_separate_units)
    set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# ordolin_register_suites(target [LOCALE_RUNS filter] [ALONE "regex=processes;..."] [ENV ...]):
# registers the cases of a GoogleTest program with CTest, grouped by suite and engine, a few
# cases a process (cmake/SuiteTests.cmake lists them after each build). Cases whose full name
# matches an ALONE regex run in a group of their own that declares how many processes it starts,
# so that a small machine is not overcommitted. LOCALE_RUNS: the cases the gtest filter selects
# ("*" for all) are registered again, to run under LANG=C.UTF-8 (names ending in "@C.UTF-8") and
# under LC_ALL=C ("@C"): the programs write and read Turkish numbers and dates whatever the
# machine's locale says.
set(ORDOLIN_SUITE_CHUNK 8 CACHE STRING "The most test cases that CTest runs in one process")
function(ordolin_register_suites target)
    cmake_parse_arguments(T "" "LOCALE_RUNS" "ALONE;ENV" ${ARGN})
    set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}")
    set(args "set(EXE [==[$<TARGET_FILE:${target}>]==])\n")
    string(APPEND args "set(OUT [==[${base}_tests.cmake]==])\n")
    string(APPEND args "set(CHUNK ${ORDOLIN_SUITE_CHUNK})\n")
    string(APPEND args "set(WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])\n")
    string(APPEND args "set(OWN [==[${T_ALONE}]==])\n")
    string(APPEND args "set(SUFFIX_0 \"\")\nset(FILTER_0 \"*\")\nset(ENV_0 [==[${T_ENV}]==])\nset(ENVMOD_0 \"\")\n")
    if(T_LOCALE_RUNS)
        string(APPEND args "set(VARIANTS 3)\n")
        string(APPEND args "set(SUFFIX_1 \"@C.UTF-8\")\nset(FILTER_1 [==[${T_LOCALE_RUNS}]==])\n")
        string(APPEND args "set(ENV_1 [==[${T_ENV};LANG=C.UTF-8]==])\nset(ENVMOD_1 \"LC_ALL=unset:\")\n")
        string(APPEND args "set(SUFFIX_2 \"@C\")\nset(FILTER_2 [==[${T_LOCALE_RUNS}]==])\n")
        string(APPEND args "set(ENV_2 [==[${T_ENV};LC_ALL=C]==])\nset(ENVMOD_2 \"\")\n")
    else()
        string(APPEND args "set(VARIANTS 1)\n")
    endif()
    file(GENERATE OUTPUT "${base}_suites_args.cmake" CONTENT "${args}")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -DARGS=${base}_suites_args.cmake -P "${PROJECT_SOURCE_DIR}/cmake/SuiteTests.cmake"
        VERBATIM)
    file(WRITE "${base}_include.cmake"
        "if(EXISTS [==[${base}_tests.cmake]==])\n"
        "  include([==[${base}_tests.cmake]==])\n"
        "else()\n"
        "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()

# ordolin_add_test(name [GUI] [LOCALE_RUNS filter] [ALONE ...] SOURCES ... LIBS ...): one
# GoogleTest program registered with CTest (see ordolin_register_suites). GUI programs get a
# widget application (offscreen platform).
function(ordolin_add_test name)
    cmake_parse_arguments(T "GUI" "LOCALE_RUNS" "SOURCES;LIBS;ALONE" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    if(T_GUI)
        set(entry ordolin_test_main_gui)
    else()
        set(entry ordolin_test_main)
    endif()
    target_link_libraries(${name} PRIVATE ${T_LIBS} ${entry} GTest::gtest)
    ordolin_register_suites(${name} LOCALE_RUNS "${T_LOCALE_RUNS}" ALONE ${T_ALONE}
        ENV "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0")
endfunction()

# ordolin_add_plain_test(name [ALONE ...] SOURCES ... LIBS ...): a GoogleTest program of plain
# C++ (no Qt application object), registered with CTest, with AddressSanitizer's leak check on.
function(ordolin_add_plain_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;ALONE" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
    ordolin_register_suites(${name} ALONE ${T_ALONE} ENV "ASAN_OPTIONS=detect_leaks=1")
endfunction()
