cmake_minimum_required(VERSION 3.21)
# Every library takes the time from the platform clock (platform/clock.h), so a test that sets
# the clock sets every time stamp and age the program works out. Reading Qt's clock directly
# anywhere but platform/ fails here.

include(${CMAKE_CURRENT_LIST_DIR}/library_sources.cmake)

set(direct_call "Q(Date|Time|DateTime)::current")

# platform/ wraps the system clock.
library_sources(sources platform)
set(problems "")
foreach(source IN LISTS sources)
    file(STRINGS ${SOURCE_DIR}/${source} hits REGEX "${direct_call}")
    append_problems(problems ${source} "reads the system clock instead of platform/clock.h" ${hits})
endforeach()

fail_on_problems("Direct clock reads outside platform/" ${problems})
