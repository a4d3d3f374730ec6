# Helpers shared by the folders of the project.

# ordolin_shared_pch(target LOGIC|UI|TEST): the target reads one precompiled header shared by every
# target of its kind, made once: reading the Qt headers (and GoogleTest's in the test programs)
# was most of the time of each unit. LOGIC holds Qt without widgets, UI adds the widgets and
# printing, TEST adds QtTest and GoogleTest. A precompiled header only stands in for the headers
# it holds, so a unit still names what it includes.
function(ordolin_shared_pch target kind)
    set(pch ordolin_pch_${kind})
    if(NOT TARGET ${pch})
        set(headers <QtCore/QtCore> <QtGui/QtGui> <QtSql/QtSql> <QtNetwork/QtNetwork> <QtXml/QtXml>)
        set(links Qt6::Core Qt6::Gui Qt6::Sql Qt6::Network Qt6::Xml)
        if(kind MATCHES "^(UI|TEST)$")
            list(APPEND headers <QtWidgets/QtWidgets> <QtPrintSupport/QtPrintSupport>)
            list(APPEND links Qt6::Widgets Qt6::PrintSupport)
        endif()
        if(kind STREQUAL "TEST")
            list(APPEND headers <QtTest/QtTest> <gtest/gtest.h>)
            list(APPEND links GTest::gtest)
        elseif(NOT kind MATCHES "^(LOGIC|UI)$")
            message(FATAL_ERROR "ordolin_shared_pch(${target}): the kind is LOGIC, UI or TEST, not '${kind}'")
        endif()
        set(source "${PROJECT_BINARY_DIR}/${pch}.cpp")
        if(NOT EXISTS "${source}")
            file(WRITE "${source}" "// Holds a precompiled header that other targets read.\n")
        endif()
        add_library(${pch} STATIC "${source}")
        set_target_properties(${pch} PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)
        target_link_libraries(${pch} PRIVATE ${links})
        if(kind STREQUAL "TEST")
            # QtTest's headers without its link: that would define QT_TESTCASE_BUILDDIR, which
            # differs from folder to folder and would make the header unusable elsewhere.
            target_include_directories(${pch} SYSTEM PRIVATE
                $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
            target_compile_definitions(${pch} PRIVATE QT_TESTLIB_LIB)
        endif()
        target_precompile_headers(${pch} PRIVATE ${headers})
        if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
            # Without the timestamp, ccache can reuse what includes a header precompiled by clang.
            target_compile_options(${pch} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
        endif()
    endif()
    target_precompile_headers(${target} REUSE_FROM ${pch})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
endfunction()

# ordolin_add_library(name PLAIN|LOGIC|UI [SHARED] [INCLUDE dir ...] SOURCES ...
#                     [LINKS ...] [PRIVATE_LINKS ...]): one library of the project.
#   PLAIN  plain C++: no Qt, no moc.
#   LOGIC  Qt without widgets (QtCore, QtSql, QtNetwork, QtXml, QtGui; QtPrintSupport for the
#          printers): what the tests can drive without a window.
#   UI     windows and controls over a logic library.
# INCLUDE: the folders its users include from (default: the current folder). LOGIC and UI
# libraries read the precompiled header of their kind (ordolin_shared_pch). LINKS are public, PRIVATE_LINKS private. Static unless SHARED. A PLAIN library given
# Qt, or a LOGIC library given Qt Widgets or a UI library, is refused here; what they reach
# through other libraries is checked once every library is declared (ordolin_check_links).
function(ordolin_add_library name kind)
    cmake_parse_arguments(L "SHARED" "" "INCLUDE;SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
    if(NOT kind MATCHES "^(PLAIN|LOGIC|UI)$")
        message(FATAL_ERROR "ordolin_add_library(${name}): the kind is PLAIN, LOGIC or UI, not '${kind}'")
    endif()
    if(L_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "ordolin_add_library(${name}): unknown arguments ${L_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT L_SOURCES)
        message(FATAL_ERROR "ordolin_add_library(${name}): no SOURCES")
    endif()
    foreach(lib IN LISTS L_LINKS L_PRIVATE_LINKS)
        _ordolin_refused_link(${name} ${kind} ${lib} reason)
        if(reason)
            message(FATAL_ERROR "ordolin_add_library(${name}): ${reason}")
        endif()
    endforeach()
    if(L_SHARED)
        add_library(${name} SHARED ${L_SOURCES})
    else()
        add_library(${name} STATIC ${L_SOURCES})
    endif()
    if(NOT L_INCLUDE)
        set(L_INCLUDE ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    list(TRANSFORM L_INCLUDE PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/" REGEX "^[^/]")
    target_include_directories(${name} PUBLIC ${L_INCLUDE})
    target_link_libraries(${name} PUBLIC ${L_LINKS} PRIVATE ${L_PRIVATE_LINKS})
    if(kind STREQUAL "PLAIN")
        set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    endif()
    if(NOT kind STREQUAL "PLAIN")
        ordolin_shared_pch(${name} ${kind})
    endif()
    set_target_properties(${name} PROPERTIES ORDOLIN_KIND ${kind})
    set_property(GLOBAL APPEND PROPERTY ORDOLIN_LIBRARIES ${name})
endfunction()

# Why library `lib` may not be linked into a library of kind `kind` (empty when it may).
function(_ordolin_refused_link name kind lib out)
    set(why "")
    if(kind STREQUAL "PLAIN" AND lib MATCHES "^Qt6::")
        set(why "a plain library links no Qt (${lib})")
    elseif(kind STREQUAL "LOGIC" AND lib STREQUAL "Qt6::Widgets")
        set(why "a logic library links no Qt Widgets: put the windows in a UI library")
    elseif(TARGET ${lib})
        get_target_property(lib_kind ${lib} ORDOLIN_KIND)
        if(kind STREQUAL "LOGIC" AND lib_kind STREQUAL "UI")
            set(why "a logic library links no UI library (${lib})")
        elseif(kind STREQUAL "PLAIN" AND lib_kind MATCHES "^(LOGIC|UI)$")
            set(why "a plain library links no Qt library (${lib})")
        endif()
    endif()
    set(${out} "${why}" PARENT_SCOPE)
endfunction()

# The libraries of the project that `target` links, directly or through others, as a list of
# "library<path" entries (path: the chain that reaches it, for the message).
function(_ordolin_reached target out)
    set(seen "")
    set(found "")
    set(queue "${target}")
    set(path_${target} "${target}")
    while(queue)
        list(POP_FRONT queue current)
        set(links "")
        foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
            get_target_property(more ${current} ${prop})
            if(more)
                list(APPEND links ${more})
            endif()
        endforeach()
        foreach(lib IN LISTS links)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
            if(lib IN_LIST seen OR lib MATCHES "^\\$<")
                continue()
            endif()
            list(APPEND seen ${lib})
            set(path_${lib} "${path_${current}} -> ${lib}")
            list(APPEND found "${lib}<${path_${lib}}")
            if(TARGET ${lib})
                get_target_property(imported ${lib} IMPORTED)
                if(NOT imported)
                    list(APPEND queue ${lib})
                endif()
            endif()
        endforeach()
    endwhile()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The link rules of the folder map (CONTRIBUTING.md), checked once every target is declared
# (the first offending link of each target is named):
# what a PLAIN or LOGIC library reaches through the libraries it links; no library of shared/,
# image/, barcode/ or viewer/ reaches main/ or pos/; no target of pos/ reaches main/; no feature
# folder of main/ reaches main/shell/, and main/common/ reaches no other folder of main/; a
# target of pos/ with sources outside pos/shell/ reaches no library with sources in pos/shell/.
function(ordolin_check_links)
    get_property(libraries GLOBAL PROPERTY ORDOLIN_LIBRARIES)
    set(problems "")
    foreach(lib IN LISTS libraries)
        get_target_property(kind ${lib} ORDOLIN_KIND)
        _ordolin_reached(${lib} reached)
        foreach(entry IN LISTS reached)
            string(REGEX MATCH "^[^<]*" other "${entry}")
            string(REGEX REPLACE "^[^<]*<" "" path "${entry}")
            _ordolin_refused_link(${lib} ${kind} ${other} reason)
            if(reason)
                list(APPEND problems "${lib}: ${reason} (${path})")
                break()
            endif()
        endforeach()
    endforeach()
    set(targets "")
    foreach(dir IN ITEMS shared image barcode viewer pos main dbsetup updater)
        _ordolin_targets_below("${PROJECT_SOURCE_DIR}/${dir}" found)
        list(APPEND targets ${found})
    endforeach()
    foreach(target IN LISTS targets)
        get_target_property(source ${target} SOURCE_DIR)
        file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${source}")
        _ordolin_reached(${target} reached)
        foreach(entry IN LISTS reached)
            string(REGEX MATCH "^[^<]*" other "${entry}")
            string(REGEX REPLACE "^[^<]*<" "" path "${entry}")
            if(NOT TARGET ${other})
                continue()
            endif()
            get_target_property(imported ${other} IMPORTED)
            if(imported)
                continue()
            endif()
            get_target_property(other_source ${other} SOURCE_DIR)
            file(RELATIVE_PATH other_rel "${PROJECT_SOURCE_DIR}" "${other_source}")
            if(other_rel MATCHES "^main(/|$)" AND rel MATCHES "^pos(/|$)")
                list(APPEND problems "${target}: pos/ links nothing of main/ (${path})")
                break()
            elseif(other_rel MATCHES "^(main|pos)(/|$)" AND NOT rel MATCHES "^(main|pos)(/|$)")
                list(APPEND problems "${target}: ${rel}/ links none of the programs (${path})")
                break()
            elseif(rel MATCHES "^main/common$" AND other_rel MATCHES "^main/" AND NOT other_rel STREQUAL rel)
                list(APPEND problems "${target}: main/common/ links no other folder of main/ (${path})")
                break()
            elseif(rel MATCHES "^main/" AND NOT rel MATCHES "^main/(shell|common)$" AND other_rel STREQUAL "main/shell")
                list(APPEND problems "${target}: a feature folder of main/ links nothing of main/shell/ (${path})")
                break()
            elseif(rel MATCHES "^pos(/|$)")
                _ordolin_source_folders(${target} folders)
                _ordolin_source_folders(${other} other_folders)
                list(FILTER folders EXCLUDE REGEX "^pos(/shell)?$")
                if(folders AND "pos/shell" IN_LIST other_folders)
                    list(JOIN folders ", " below)
                    list(APPEND problems "${target}: only pos/shell/ links the host windows, not ${below} (${path})")
                    break()
                endif()
            endif()
        endforeach()
    endforeach()
    if(problems)
        list(JOIN problems "\n  " text)
        message(FATAL_ERROR "Links that break the folder map (CONTRIBUTING.md):\n  ${text}")
    endif()
endfunction()

# The folders (relative to the project) that hold the sources of `target` written in the tree.
function(_ordolin_source_folders target out)
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(folders "")
    if(NOT sources)
        set(sources "")
    endif()
    foreach(source IN LISTS sources)
        if(source MATCHES "^\\$<")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE full)
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${full}" NORMALIZE inside)
        if(inside)
            cmake_path(GET full PARENT_PATH folder)
            file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${folder}")
            list(APPEND folders "${folder}")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES folders)
    set(${out} "${folders}" PARENT_SCOPE)
endfunction()

function(_ordolin_targets_below dir out)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        _ordolin_targets_below("${sub}" more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} "${targets}" PARENT_SCOPE)
endfunction()

# ordolin_separate_units(file ...): sources compiled on their own, outside the target's unity
# batches, because they define file-local names that another file of the target defines too.
function(ordolin_separate_units)
    set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# ordolin_register_suites(target [LOCALE_RUNS filter] [ALONE "regex=processes;..."]
#                         [LONG "regex;..."] [WAITING "regex;..."] [ENV ...]):
# registers the cases of a GoogleTest program with CTest, grouped by suite and engine, a few
# cases a process (cmake/SuiteTests.cmake lists them after each build). Cases whose full name
# matches an ALONE regex run in a group of their own that declares how many processes it starts,
# so that a small machine is not overcommitted (CTest reserves that many of its slots). A case that
# matches a LONG regex runs in a group of its own, started before the short ones. A case that
# matches a WAITING regex mostly waits on a deadline it tests: it runs in a group of its own that
# test.sh lets run beside the groups that hold the cores. LOCALE_RUNS: the cases the gtest filter selects
# ("*" for all) are registered again, to run under LANG=C.UTF-8 (names ending in "@C.UTF-8") and
# under LC_ALL=C ("@C"): the programs write and read Turkish numbers and dates whatever the
# machine's locale says.
set(ORDOLIN_SUITE_CHUNK 8 CACHE STRING "The most test cases that CTest runs in one process")
# The file that names the run's filled databases (tests/support/CMakeLists.txt).
set(ORDOLIN_TEST_TEMPLATES_FILE "${CMAKE_BINARY_DIR}/tests/run-templates.txt")
# The test that makes them: every other test runs after it.
set(ORDOLIN_TEST_FIRST TestTemplates.Make)
function(ordolin_register_suites target)
    cmake_parse_arguments(T "TEMPLATES" "LOCALE_RUNS" "ALONE;LONG;WAITING;ENV" ${ARGN})
    set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}")
    set(args "set(EXE [==[$<TARGET_FILE:${target}>]==])\n")
    string(APPEND args "set(OUT [==[${base}_tests.cmake]==])\n")
    string(APPEND args "set(CHUNK ${ORDOLIN_SUITE_CHUNK})\n")
    string(APPEND args "set(WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])\n")
    string(APPEND args "set(OWN [==[${T_ALONE}]==])\n")
    string(APPEND args "set(LONG [==[${T_LONG}]==])\n")
    string(APPEND args "set(WAITING [==[${T_WAITING}]==])\n")
    # The run's filled databases serve the first run of a program; the locale runs make their own.
    set(env0 "${T_ENV}")
    if(T_TEMPLATES)
        string(APPEND env0 ";ORDOLIN_TEST_TEMPLATES=${ORDOLIN_TEST_TEMPLATES_FILE}")
        string(APPEND args "set(FIXTURES ordolin_templates)\n")
    else()
        # Started only after the templates are made, as the others are, so that all the cores
        # are free then for the groups that need several (see SuiteTests.cmake).
        string(APPEND args "set(AFTER ${ORDOLIN_TEST_FIRST})\n")
    endif()
    string(APPEND args "set(SUFFIX_0 \"\")\nset(FILTER_0 \"*\")\nset(ENV_0 [==[${env0}]==])\nset(ENVMOD_0 \"\")\n")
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

# ordolin_ordinary_tests(test ...): tests registered by hand hold one core, as a suite's group
# does, and run after the filled databases are made (see SuiteTests.cmake).
function(ordolin_ordinary_tests)
    set_tests_properties(${ARGN} PROPERTIES RESOURCE_GROUPS cores:1 DEPENDS ${ORDOLIN_TEST_FIRST})
endfunction()

# ordolin_add_test(name [GUI] [LOCALE_RUNS filter] [PLATFORM platform] [ALONE ...] [LONG ...]
# [WAITING ...] SOURCES ...
# LIBS ...): one GoogleTest program registered with CTest (see ordolin_register_suites). GUI
# programs get a widget application (the offscreen platform, or PLATFORM: the same with options,
# such as a screen of a given size).
function(ordolin_add_test name)
    cmake_parse_arguments(T "GUI" "LOCALE_RUNS;PLATFORM" "SOURCES;LIBS;ALONE;LONG;WAITING" ${ARGN})
    if(NOT T_PLATFORM)
        set(T_PLATFORM offscreen)
    endif()
    add_executable(${name} ${T_SOURCES})
    ordolin_shared_pch(${name} TEST)
    if(T_GUI)
        set(entry ordolin_test_main_gui)
    else()
        set(entry ordolin_test_main)
    endif()
    target_link_libraries(${name} PRIVATE ${T_LIBS} ${entry} GTest::gtest)
    # A 64 MiB quarantine of freed blocks (256 by default) still catches a dangling pointer used
    # within the next 64 MiB of frees, and spares the first touches of fresh pages that took a
    # third of a short test process's time. Free pages stay with the allocator instead of going
    # back to the system to be faulted in again: a page fault is dear on a virtual machine.
    ordolin_register_suites(${name} TEMPLATES LOCALE_RUNS "${T_LOCALE_RUNS}" ALONE ${T_ALONE} LONG ${T_LONG}
        WAITING ${T_WAITING}
        ENV "QT_QPA_PLATFORM=${T_PLATFORM};ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=64:allocator_release_to_os_interval_ms=-1")
endfunction()

# ordolin_add_plain_test(name [ALONE ...] [LONG ...] [WAITING ...] SOURCES ... LIBS ...): a GoogleTest program of plain
# C++ (no Qt application object), registered with CTest, with AddressSanitizer's leak check on.
function(ordolin_add_plain_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;ALONE;LONG;WAITING" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
    ordolin_register_suites(${name} ALONE ${T_ALONE} LONG ${T_LONG} WAITING ${T_WAITING}
        ENV "ASAN_OPTIONS=detect_leaks=1:allocator_release_to_os_interval_ms=-1")
endfunction()

include("${CMAKE_CURRENT_LIST_DIR}/MocScan.cmake")

# moc runs for a target only where it has something to do: a target whose sources (and the
# headers beside them, which moc also reads) name none of Qt's meta-object macros and include no
# moc output gets no moc step. That step, and the empty unit it compiles, cost every such target
# a few seconds of an otherwise idle build. A source not written yet (generated) keeps moc on.
# The build scans such a target's files again whenever one changes (MocScan.cmake), so that the
# first Q_OBJECT of a target configures anew instead of breaking its link: cheaper than making
# every one of those files a configure dependency, which would configure anew at each edit.
function(ordolin_moc_where_needed)
    set(pattern "${ORDOLIN_MOC_PATTERN}")
    set(scans "${CMAKE_BINARY_DIR}/moc-scan")
    set(again "${scans}/configure-again")
    if(NOT EXISTS "${again}")
        file(WRITE "${again}" "")
    endif()
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${again}")
    foreach(target IN LISTS ARGN)
        get_target_property(automoc ${target} AUTOMOC)
        get_target_property(type ${target} TYPE)
        if(NOT automoc OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(dir ${target} SOURCE_DIR)
        set(needed FALSE)
        set(scanned "")
        foreach(source IN LISTS sources)
            if(source MATCHES "^\\$<")
                set(needed TRUE)
                break()
            endif()
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE full)
            if(NOT EXISTS "${full}")
                set(needed TRUE)
                break()
            endif()
            cmake_path(REMOVE_EXTENSION full LAST_ONLY OUTPUT_VARIABLE stem)
            foreach(file IN ITEMS "${full}" "${stem}.h" "${stem}.hpp" "${stem}.hxx" "${stem}_p.h")
                if(EXISTS "${file}" AND NOT IS_DIRECTORY "${file}")
                    list(APPEND scanned "${file}")
                    file(STRINGS "${file}" hits REGEX "${pattern}" LIMIT_COUNT 1)
                    if(hits)
                        set(needed TRUE)
                        break()
                    endif()
                endif()
            endforeach()
            if(needed)
                break()
            endif()
        endforeach()
        if(NOT needed)
            set_target_properties(${target} PROPERTIES AUTOMOC OFF)
            # The list is rewritten only when it changes, so that a configure scans nothing again.
            list(REMOVE_DUPLICATES scanned)
            list(JOIN scanned "\n" listed)
            file(CONFIGURE OUTPUT "${scans}/${target}.files" CONTENT "${listed}\n" @ONLY)
            add_custom_command(OUTPUT "${scans}/${target}.stamp"
                COMMAND "${CMAKE_COMMAND}" "-DLIST=${scans}/${target}.files" "-DSTAMP=${scans}/${target}.stamp"
                        "-DDEPFILE=${scans}/${target}.d" "-DAGAIN=${again}" "-DTARGET=${target}"
                        -P "${PROJECT_SOURCE_DIR}/cmake/MocScan.cmake"
                DEPENDS "${scans}/${target}.files" "${PROJECT_SOURCE_DIR}/cmake/MocScan.cmake"
                DEPFILE "${scans}/${target}.d"
                VERBATIM)
            add_custom_target(${target}_moc_scan DEPENDS "${scans}/${target}.stamp")
            add_dependencies(${target} ${target}_moc_scan)
        endif()
    endforeach()
endfunction()
