# The oldest database layout the upgrade accepts, shared by the upgrade tests and the upgrade
# benchmark; it needs the shared library only.
if(NOT TARGET ordolin_oldest_database)
    add_library(ordolin_oldest_database STATIC ${CMAKE_CURRENT_LIST_DIR}/OldestDatabase.cpp)
    target_include_directories(ordolin_oldest_database PUBLIC ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(ordolin_oldest_database PUBLIC ordolin_shared)
endif()
