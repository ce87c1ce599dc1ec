cmake_minimum_required(VERSION 3.21)
# Every library takes the time from the platform clock (platform/clock.h), so a test that sets
# the clock sets every time stamp and age the program works out. Reading the time of day directly,
# through Qt, the standard library's system clock or the C library, anywhere but platform/ fails
# here. Steady clocks measure intervals, not the time of day, and stay allowed.
#
# The code is read as the compiler reads it (tests/checks/sourcescan.cpp): comments and strings
# are no code, a statement over several lines is one, and "QDateTime :: current" is the same
# call as "QDateTime::current".

include(${CMAKE_CURRENT_LIST_DIR}/library_sources.cmake)

# Qt's clock, also through an object (date.currentDateTimeUtc()); platform::currentDateTime() is
# the platform clock itself.
set(qt_clock "Q(Date|Time|DateTime)::current|(\\.|->)(currentDateTime|currentDateTimeUtc|currentMSecsSinceEpoch|currentSecsSinceEpoch)\\(")
# The standard library's and the system's, whatever namespace they are reached through.
set(system_clock "(^|[^\\w])(system_clock|utc_clock|gettimeofday|CLOCK_REALTIME)([^\\w]|$)")
# The C library's time(): a call of a free function, not a member (player->time(0)), nor an
# object declared with that name (QTime time(12, 0)).
set(c_time "(^|[^\\w.:> ]|[^-]>|[^:]:|(^|[^\\w])(return|case|throw) |(^|[^\\w:])(std)?::)time\\(")

# platform/ wraps the system clock.
library_sources(sources platform)
scan_sources(problems OPTIONS --label "reads the system clock instead of platform/clock.h"
             --code "${qt_clock}" --code "${system_clock}" --code "${c_time}" FILES ${sources})

fail_on_problems("Direct clock reads outside platform/" "${problems}")
