cmake_minimum_required(VERSION 3.21)
# SQL on the navigation tables lives in the navigation database's own layer: the schema, the table
# writers and the builder that drives them, and the offline readers. Anywhere else a statement
# that names one of those tables fails here, so an importer or a window cannot grow its own
# INSERT or row count beside the writers and readers.
#
# A line counts when an SQL keyword, in either case (SQLite reads "select * from runways" as
# well), is followed by a table's name, or when a file that builds statements from pieces
# ("DELETE FROM %1", "DROP TABLE " + name) names a table as a string. Comments are prose, not SQL.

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

list(JOIN navigation_tables "|" tables)
any_case(keyword "(FROM|INTO|UPDATE|TABLE|EXISTS|JOIN)")
string(APPEND keyword "[ \t]+")
set(named_sql "${keyword}\"?(${tables})([^a-z_]|$)")
set(pieced_sql "${keyword}(%[0-9]|\")")
set(quoted_table "\"(${tables})\"")

set(allowed "")
foreach(pattern IN LISTS allowed_files)
    file(GLOB matches RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${pattern})
    list(APPEND allowed ${matches})
endforeach()

library_sources(sources)
set(problems "")
foreach(source IN LISTS sources)
    if(source IN_LIST allowed)
        continue()
    endif()
    code_lines_matching(hits ${source} "${named_sql}")
    code_lines_matching(pieced ${source} "${pieced_sql}")
    if(pieced)
        file(STRINGS ${SOURCE_DIR}/${source} names REGEX "${quoted_table}")
        list(APPEND hits ${names})
    endif()
    append_problems(problems ${source} "SQL on a navigation table outside its writers and readers" ${hits})
endforeach()

fail_on_problems("Navigation-table SQL outside the navigation database layer" ${problems})
