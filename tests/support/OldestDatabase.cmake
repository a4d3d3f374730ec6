# The oldest database layout the upgrade accepts, shared by the upgrade tests and the upgrade
# benchmark; it needs the shared library only.
if(NOT TARGET ordolin_oldest_database)
    ordolin_add_library(ordolin_oldest_database LOGIC
        INCLUDE ${CMAKE_CURRENT_LIST_DIR}
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/OldestDatabase.cpp
        LINKS ordolin_shared)
endif()
