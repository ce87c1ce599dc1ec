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
