# The .h and .cpp files of the program's library folders (each top-level folder with a
# CMakeLists.txt, except the ones that hold no library code and the folders named after `out`),
# relative to SOURCE_DIR. Shared by the checks that read the sources.
function(library_sources out)
    file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
    set(sources "")
    foreach(folder IN LISTS entries)
        if(NOT IS_DIRECTORY ${SOURCE_DIR}/${folder} OR NOT EXISTS ${SOURCE_DIR}/${folder}/CMakeLists.txt
           OR folder IN_LIST ARGN OR folder MATCHES "^(tests|bench|resources|scripts|build)$")
            continue()
        endif()
        file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
        list(APPEND sources ${found})
    endforeach()
    set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Appends "<source>: <what> (<line>)" to the list named `problems` for each line after `what`.
function(append_problems list_name source what)
    set(found ${${list_name}})
    foreach(line IN LISTS ARGN)
        string(STRIP "${line}" line)
        list(APPEND found "${source}: ${what} (${line})")
    endforeach()
    set(${list_name} ${found} PARENT_SCOPE)
endfunction()

# Fails the check with `title` and one problem a line, when there is any.
function(fail_on_problems title)
    if(ARGN)
        list(JOIN ARGN "\n" text)
        message(FATAL_ERROR "${title}:\n${text}")
    endif()
endfunction()

# `text` with every letter made to match either case ("from" becomes "[Ff][Rr][Oo][Mm]"), for
# CMake's regular expressions, which have no case-insensitive mode.
function(any_case out text)
    set(result "")
    string(LENGTH "${text}" length)
    set(index 0)
    while(index LESS length)
        string(SUBSTRING "${text}" ${index} 1 character)
        string(TOUPPER "${character}" upper)
        string(TOLOWER "${character}" lower)
        if(upper STREQUAL lower)
            string(APPEND result "${character}")
        else()
            string(APPEND result "[${upper}${lower}]")
        endif()
        math(EXPR index "${index} + 1")
    endwhile()
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The lines of `source` that match `pattern` in their code: a line's // comment and a line of a
# block comment do not count, so prose that happens to read like a statement is no hit.
function(code_lines_matching out source pattern)
    file(STRINGS ${SOURCE_DIR}/${source} candidates REGEX "${pattern}")
    set(found "")
    foreach(line IN LISTS candidates)
        if(line MATCHES "^[ \t]*(/\\*|\\*)")
            continue()
        endif()
        string(REGEX REPLACE "//.*$" "" code "${line}")
        if(code MATCHES "${pattern}")
            list(APPEND found "${line}")
        endif()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# Appends "<source>: <what> (<line>)" to the list named `list_name` for each code line of the
# sources after `what` that matches `pattern`.
function(append_code_problems list_name pattern what)
    set(found ${${list_name}})
    foreach(source IN LISTS ARGN)
        code_lines_matching(hits ${source} "${pattern}")
        append_problems(found ${source} "${what}" ${hits})
    endforeach()
    set(${list_name} ${found} PARENT_SCOPE)
endfunction()
