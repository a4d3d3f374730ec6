# Writes the CTest file of one GoogleTest program: its cases grouped by suite (and engine), at
# most CHUNK cases a group, so that a run starts one process per group instead of one per case.
# Cases that match an entry of OWN run in a process of their own and declare the processes they start.
# Run after the program is built: cmake -DARGS=<file> -P SuiteTests.cmake, where the file sets
#   EXE        the test program
#   OUT        the CTest file to write
#   CHUNK      the most cases in one group
#   VARIANTS   how many runs of the program are registered; for each run I (0-based):
#   SUFFIX_I   appended to its test names ("" for the first run)
#   FILTER_I   the gtest filter of the cases it runs
#   ENV_I      its ENVIRONMENT property, ENVMOD_I its ENVIRONMENT_MODIFICATION (may be empty)
#   OWN        a list of "regex=processes": a case whose full name matches runs in a group of
#              its own and declares the processes it keeps busy (CTest reserves that many of
#              its slots, so two such cases share a large machine and a small one runs them alone)
#   LONG       a list of regexes: a matching case runs in a group of its own, started before
#              the others
#   WAITING    a list of regexes: a matching case mostly waits (on a deadline it tests, a peer
#              that does not answer) and runs in a group of its own that holds no core
#   WORKDIR    the working folder of the runs
#   FIXTURES   the CTest fixtures every group requires (may be unset)
#   AFTER      the tests every group runs after, whatever their outcome (may be unset)
cmake_minimum_required(VERSION 3.25)
include("${ARGS}")

set(ENV{ASAN_OPTIONS} "detect_leaks=0")
set(ENV{QT_QPA_PLATFORM} "offscreen")

# Keeps a bracket argument intact whatever the name holds.
function(bracket out text)
    set(eq "=")
    while(text MATCHES "\\]${eq}\\]")
        string(APPEND eq "=")
    endwhile()
    set(${out} "[${eq}[${text}]${eq}]" PARENT_SCOPE)
endfunction()

# Whether the text matches one of the regexes of the list named.
function(matches_any out text list)
    set(${out} FALSE PARENT_SCOPE)
    foreach(pattern IN LISTS ${list})
        if(text MATCHES "${pattern}")
            set(${out} TRUE PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()

# Under a resource file (test.sh writes one) a group holds as many "cores" as it keeps busy and
# a waiting group one of the few "waits" beside them, so that the waits no longer leave cores idle.
# The cores are those the run was told of (ORDOLIN_TEST_CORES), or the machine's: a group never
# asks for more than there are. Without a resource file CTest ignores all this.
set(script [=[
set(ordolin_cores "$ENV{ORDOLIN_TEST_CORES}")
if(NOT ordolin_cores MATCHES "^[1-9][0-9]*$")
    cmake_host_system_information(RESULT ordolin_cores QUERY NUMBER_OF_LOGICAL_CORES)
endif()
]=])
math(EXPR last "${VARIANTS} - 1")
foreach(v RANGE ${last})
    execute_process(COMMAND "${EXE}" "--gtest_list_tests" "--gtest_filter=${FILTER_${v}}"
                    WORKING_DIRECTORY "${WORKDIR}"
                    OUTPUT_VARIABLE listing ERROR_VARIABLE listing_err RESULT_VARIABLE rc TIMEOUT 120)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${EXE} could not list its tests (${rc}):\n${listing}${listing_err}")
    endif()
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(suite "")
    set(keys "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE " *#.*$" "" line "${line}")
        if(line STREQUAL "")
            continue()
        endif()
        if(NOT line MATCHES "^  ")
            set(suite "${line}")
            continue()
        endif()
        string(STRIP "${line}" case)
        if(case MATCHES "^DISABLED_" OR suite MATCHES "^DISABLED_")
            continue()
        endif()
        set(full "${suite}${case}")
        string(REGEX REPLACE "\\.$" "" key "${suite}")
        if(case MATCHES "/(Sqlite|Postgres)$")
            string(APPEND key "/${CMAKE_MATCH_1}")
        endif()
        set(processes "")
        foreach(own IN LISTS OWN)
            string(REGEX MATCH "^(.*)=([0-9]+)$" _ "${own}")
            set(pattern "${CMAKE_MATCH_1}")
            set(count "${CMAKE_MATCH_2}")
            if(full MATCHES "${pattern}")
                set(processes "${count}")
                break()
            endif()
        endforeach()
        matches_any(long "${full}" LONG)
        set(waiting FALSE)
        if(NOT processes)
            matches_any(waiting "${full}" WAITING)
        endif()
        # A long case runs in a process of its own, so that two long ones run side by side
        # instead of one after the other in one group.
        if(processes OR long OR waiting)
            set(key "${full}")
        endif()
        string(MAKE_C_IDENTIFIER "${key}" id)
        if(NOT DEFINED count_${id})
            set(count_${id} 0)
            set(chunk_${id} 0)
            list(APPEND keys "${key}")
            set(processes_${id} "${processes}")
            set(waiting_${id} ${waiting})
        endif()
        if(count_${id} EQUAL CHUNK)
            math(EXPR chunk_${id} "${chunk_${id}} + 1")
            set(count_${id} 0)
        endif()
        math(EXPR count_${id} "${count_${id}} + 1")
        set(c "${chunk_${id}}")
        if(long)
            set(long_${id}_${c} TRUE)
        endif()
        if(NOT DEFINED cases_${id}_${c})
            list(APPEND chunks_${id} ${c})
            set(cases_${id}_${c} "${full}")
        else()
            string(APPEND cases_${id}_${c} ":${full}")
        endif()
    endforeach()
    foreach(key IN LISTS keys)
        string(MAKE_C_IDENTIFIER "${key}" id)
        list(LENGTH chunks_${id} n)
        foreach(c IN LISTS chunks_${id})
            set(name "${key}")
            if(n GREATER 1)
                math(EXPR shown "${c} + 1")
                string(APPEND name "#${shown}")
            endif()
            string(APPEND name "${SUFFIX_${v}}")
            bracket(bname "${name}")
            bracket(bexe "${EXE}")
            bracket(bfilter "--gtest_filter=${cases_${id}_${c}}")
            bracket(benv "${ENV_${v}}")
            string(APPEND script "add_test(${bname} ${bexe} ${bfilter})\n")
            string(APPEND script "set_tests_properties(${bname} PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] ENVIRONMENT ${benv}")
            if(NOT "${ENVMOD_${v}}" STREQUAL "")
                bracket(bmod "${ENVMOD_${v}}")
                string(APPEND script " ENVIRONMENT_MODIFICATION ${bmod}")
            endif()
            if(FIXTURES)
                string(APPEND script " FIXTURES_REQUIRED ${FIXTURES}")
            endif()
            if(AFTER)
                string(APPEND script " DEPENDS ${AFTER}")
            endif()
            # A fresh build has no timings of earlier runs: the long groups and those that start
            # other programs go first, so that the run does not end waiting for one of them. Those
            # that start most go first of all: CTest starts a group only when all the cores it
            # asks for are free, which is the case once, when the templates are made (every group
            # runs after that); later a one-core group always takes a core that frees, and the
            # large ones would end the run one at a time.
            set(held "${processes_${id}}")
            if(held)
                math(EXPR cost "1000 + ${held}")
                string(APPEND script " PROCESSORS ${held} COST ${cost}")
            elseif(waiting_${id})
                string(APPEND script " COST 1000 RESOURCE_GROUPS waits:1")
            elseif(long_${id}_${c})
                string(APPEND script " COST 500")
            elseif(key MATCHES "/Postgres$")
                # A case on the server takes two to three times one on SQLite.
                string(APPEND script " COST 100")
            endif()
            if(NOT held AND NOT waiting_${id})
                string(APPEND script " RESOURCE_GROUPS cores:1")
            endif()
            string(APPEND script ")\n")
            # A group that starts other programs asks for the cores they keep busy, at most all.
            if(held)
                string(APPEND script "if(ordolin_cores LESS ${held})\n"
                    "  set_tests_properties(${bname} PROPERTIES RESOURCE_GROUPS cores:\${ordolin_cores})\n"
                    "else()\n"
                    "  set_tests_properties(${bname} PROPERTIES RESOURCE_GROUPS cores:${held})\n"
                    "endif()\n")
            endif()
        endforeach()
        unset(count_${id})
        unset(chunk_${id})
        unset(processes_${id})
        unset(waiting_${id})
        foreach(c IN LISTS chunks_${id})
            unset(cases_${id}_${c})
            unset(long_${id}_${c})
        endforeach()
        unset(chunks_${id})
    endforeach()
endforeach()

file(WRITE "${OUT}.new" "${script}")
file(RENAME "${OUT}.new" "${OUT}")
