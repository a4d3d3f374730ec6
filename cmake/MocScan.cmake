# What makes moc run for a target: one of Qt's meta-object macros or moc output named in a
# source or in the header beside it. Read at configure (ordolin_moc_where_needed) and, as a
# script, by the build of a target that was configured without moc:
#   cmake -DLIST=<file of paths> -DSTAMP=<stamp> -DDEPFILE=<file> -DAGAIN=<file> -DTARGET=<name>
#         -P MocScan.cmake
# A file that now names a macro fails the build at once, with what to do, instead of a link
# that misses its vtable, and touches AGAIN, which the configure depends on: the next build
# configures again and runs moc for the target. The files read are the stamp's dependencies in
# DEPFILE, so that a header taken away makes the scan run again rather than stop the build.
set(ORDOLIN_MOC_PATTERN "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|\\.moc\"|moc_")

if(CMAKE_SCRIPT_MODE_FILE AND CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    file(STRINGS "${LIST}" files)
    set(read "")
    foreach(file IN LISTS files)
        if(EXISTS "${file}")
            string(REPLACE " " "\\ " escaped "${file}")
            string(APPEND read " ${escaped}")
            file(STRINGS "${file}" hits REGEX "${ORDOLIN_MOC_PATTERN}" LIMIT_COUNT 1)
            if(hits)
                file(TOUCH "${AGAIN}")
                message(FATAL_ERROR "${file} now names a meta-object macro, and ${TARGET} was configured without "
                                    "moc. Build again: CMake configures anew first and then runs moc for it.")
            endif()
        endif()
    endforeach()
    file(WRITE "${DEPFILE}" "${STAMP}:${read}\n")
    file(TOUCH "${STAMP}")
endif()
