cmake_minimum_required(VERSION 3.21)
# Every library reports through the log (AppLogger, or Qt's message functions, which the log
# captures), so each line also reaches the log file with its time and level. Writing to standard
# error directly (fprintf(stderr, ...), std::cerr) anywhere but the logger itself fails here.

include(${CMAKE_CURRENT_LIST_DIR}/library_sources.cmake)

set(direct_write "(^|[^A-Za-z0-9_])stderr([^A-Za-z0-9_]|$)|std::c(err|log)([^A-Za-z0-9_]|$)")

library_sources(sources)
# The logger is the one writer to standard error.
list(REMOVE_ITEM sources core/applogger.cpp)
set(problems "")
append_code_problems(problems "${direct_write}" "writes to standard error instead of the log" ${sources})

fail_on_problems("Standard error written outside the logger" ${problems})
