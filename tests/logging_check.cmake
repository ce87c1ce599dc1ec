cmake_minimum_required(VERSION 3.21)
# Every library reports through the log (AppLogger, or Qt's message functions, which the log
# captures), so each line also reaches the log file with its time and level. Writing to standard
# error directly (fprintf(stderr, ...), std::cerr, perror(), write(2, ...)) anywhere but the logger
# itself fails here.
#
# The code is read as the compiler reads it (tests/checks/sourcescan.cpp): comments and strings
# are no code, and a stream is found also without "std::" in front.

include(${CMAKE_CURRENT_LIST_DIR}/library_sources.cmake)

set(streams "(^|[^\\w])(stderr|cerr|wcerr|clog|wclog|perror|STDERR_FILENO)([^\\w]|$)")
set(descriptor "(^|[^\\w.>])(::)?(write|dprintf)\\(2,")

library_sources(sources)
# The logger is the one writer to standard error.
list(REMOVE_ITEM sources core/applogger.cpp)
scan_sources(problems OPTIONS --label "writes to standard error instead of the log"
             --code "${streams}" --code "${descriptor}" FILES ${sources})

fail_on_problems("Standard error written outside the logger" "${problems}")
