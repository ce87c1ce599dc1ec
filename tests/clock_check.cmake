cmake_minimum_required(VERSION 3.21)
# Every library takes the time from the platform clock (platform/clock.h), so a test that sets
# the clock sets every time stamp and age the program works out. Reading the time of day directly,
# through Qt, the standard library's system clock or the C library, anywhere but platform/ fails
# here. Steady clocks measure intervals, not the time of day, and stay allowed.

include(${CMAKE_CURRENT_LIST_DIR}/library_sources.cmake)

set(direct_call "Q(Date|Time|DateTime)::current|std::chrono::system_clock|std::time[ \t]*\\(")

# platform/ wraps the system clock.
library_sources(sources platform)
set(problems "")
append_code_problems(problems "${direct_call}" "reads the system clock instead of platform/clock.h" ${sources})

fail_on_problems("Direct clock reads outside platform/" ${problems})
