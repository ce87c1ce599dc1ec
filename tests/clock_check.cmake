cmake_minimum_required(VERSION 3.21)
# Every library takes the time from the platform clock (platform/clock.h), so a test that sets
# the clock sets every time stamp and age the program works out. Reading Qt's clock directly
# anywhere but platform/ fails here.

# Folders that hold no library code of their own, and the one that wraps the system clock.
set(skipped tests bench resources scripts build platform)

set(direct_call "Q(Date|Time|DateTime)::current")

file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(problems "")
foreach(folder IN LISTS entries)
    if(NOT IS_DIRECTORY ${SOURCE_DIR}/${folder} OR NOT EXISTS ${SOURCE_DIR}/${folder}/CMakeLists.txt
       OR folder IN_LIST skipped)
        continue()
    endif()
    file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
    foreach(source IN LISTS sources)
        file(STRINGS ${SOURCE_DIR}/${source} hits REGEX "${direct_call}")
        foreach(line IN LISTS hits)
            string(STRIP "${line}" line)
            string(REPLACE ";" "," line "${line}")
            list(APPEND problems "${source}: reads the system clock instead of platform/clock.h (${line})")
        endforeach()
    endforeach()
endforeach()

if(problems)
    list(JOIN problems "\n" text)
    message(FATAL_ERROR "Direct clock reads outside platform/:\n${text}")
endif()
