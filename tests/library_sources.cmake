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
