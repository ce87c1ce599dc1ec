cmake_minimum_required(VERSION 3.21)
# SQL on the navigation tables lives in the navigation database's own layer: the schema, the table
# writers and the builder that drives them, and the offline readers. Anywhere else a statement
# that names one of those tables fails here, so an importer or a window cannot grow its own
# INSERT or row count beside the writers and readers.
#
# A string counts when an SQL keyword is followed by a table's name or an SQL statement names one,
# in either case (SQLite reads "select * from Runways" as well), or when a file that builds
# statements from pieces ("DELETE FROM %1", "DROP TABLE " + name) names a table as a string.
# Comments are prose, not SQL.

set(navigation_tables airports airspaces airways aptmeta frequencies navaids navdata_meta parkings
    procedure_legs procedures runways taxiway_edges taxiway_nodes taxiways towers waypoints)

# Files allowed to hold such SQL, as globs relative to the source folder.
set(allowed_files
    navimport/navdbschema.cpp
    navimport/navtablewriters.cpp
    navimport/databasebuilder*.cpp
    navimport/navigraphmsfs.cpp
    navimport/airwayendindex.cpp
    navimport/msfs2024navimporter_writer.cpp
    navdata/offlinenavdataprovider*.cpp)

include(${CMAKE_CURRENT_LIST_DIR}/library_sources.cmake)

# SQL lives in string literals: the reader hands over each one as the compiler joins it (adjacent
# literals, raw strings over several lines, escapes decoded), and the rules match in either case.
list(JOIN navigation_tables "|" tables)
# A name may be quoted as SQLite allows ("runways", [runways], `runways`, 'runways') and carry the
# schema (main.runways).
set(open_quote "[\"'`\\x5B]")
set(close_quote "[\"'`\\x5D]")
set(table "${open_quote}?(main\\.)?${open_quote}?(${tables})(${close_quote}|[^\\w]|$)")
set(keyword "(^|[^\\w])(from|into|update|table|exists|join|on|references|replace|or (rollback|abort|fail|ignore))")
# A keyword before a table's name ("FROM runways", "INDEX ... ON runways", "JOIN [runways]").
set(named_sql "${keyword}( ?${open_quote}| )${table}")
# A statement that names a table anywhere ("SELECT ... FROM airports a, runways r", "PRAGMA
# table_info(runways)").
set(statement_sql "^ ?\\(?(select|insert|update|delete|create|drop|alter|replace|with|pragma)[^\\w].*[^\\w]${table}")
# A statement built from pieces ("DELETE FROM %1", "DROP TABLE " + name): in such a file a literal
# that is a table's name alone counts.
set(pieced_sql "${keyword}( ?${open_quote})?( ?%[0-9]| ?$)")
set(table_alone "^ ?${open_quote}?(main\\.)?(${tables})${close_quote}? ?$")

set(allowed "")
foreach(pattern IN LISTS allowed_files)
    file(GLOB matches RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${pattern})
    list(APPEND allowed ${matches})
endforeach()

library_sources(sources)
list(REMOVE_ITEM sources ${allowed})
scan_sources(problems OPTIONS --icase --label "SQL on a navigation table outside its writers and readers"
             --text "${named_sql}" --text "${statement_sql}" --text-where "${pieced_sql}" "${table_alone}"
             FILES ${sources})

fail_on_problems("Navigation-table SQL outside the navigation database layer" "${problems}")
