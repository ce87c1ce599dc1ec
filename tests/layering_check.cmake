cmake_minimum_required(VERSION 3.21)
# Holds every library folder's #include "folder/..." and #include <folder/...> lines, and the
# libraries its CMake files link, against the floors below it, so a wrong-way include or link fails here instead of quietly tying two libraries together.
# A new library folder adds its row, naming only folders below it; a folder without a row fails.
# Both are read as the compilers read them (tests/checks/sourcescan.cpp): comments are no code, a
# spliced line is one, and CMake's commands are the same in any case.
set(allowed_platform  platform)
set(allowed_core      core platform)
set(allowed_airspace  airspace core platform)
set(allowed_simtypes  simtypes)
set(allowed_sim       sim simtypes core platform)
set(allowed_navdata   navdata core platform)
set(allowed_navimport navimport airspace navdata simtypes core platform)
set(allowed_services  services navdata sim simtypes core platform)
set(allowed_instructor instructor airspace sim simtypes core platform)
set(allowed_map       map instructor airspace navdata simtypes core platform)
set(allowed_flightplan flightplan navdata sim simtypes core platform)
set(allowed_instruments instruments simtypes)
set(allowed_online    online map instructor airspace flightplan navdata sim simtypes core platform)
set(allowed_pages     pages services navdata sim simtypes core platform)
set(allowed_recording recording navdata sim simtypes core platform)
set(allowed_app       app recording pages online instruments flightplan map instructor services navimport airspace navdata sim simtypes core platform)

# Folders that hold no library code of their own.
set(not_libraries tests bench resources scripts build)

file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(libraries "")
foreach(folder IN LISTS entries)
    if(IS_DIRECTORY ${SOURCE_DIR}/${folder} AND EXISTS ${SOURCE_DIR}/${folder}/CMakeLists.txt
       AND NOT folder IN_LIST not_libraries)
        list(APPEND libraries ${folder})
    endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/library_sources.cmake)

# A library folder's name as a whole target name: "map", not "Qt6::Map" or "mapping".
function(folder_names out)
    list(JOIN ARGN "|" names)
    set(${out} "(^|[ (:,>])(${names})([ ):,>]|$)" PARENT_SCOPE)
endfunction()

set(problems "")
foreach(folder IN LISTS libraries)
    if(NOT DEFINED allowed_${folder})
        string(APPEND problems "${folder}/: no row in the layering table (tests/layering_check.cmake)\n")
        continue()
    endif()
    set(forbidden ${libraries})
    list(REMOVE_ITEM forbidden ${allowed_${folder}})

    # #include "x/..." names a folder of the program (or reaches out of the tree with "../") and must
    # be allowed; <x/...> only counts when x is one of the program's folders (not <QtCore/...>).
    file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
    list(JOIN libraries "|" names)
    set(rules --label "${folder}/ may not include a folder outside the program's libraries"
              --directive "^#include\"(?!(${names})/)[^\"/]+/")
    foreach(target IN LISTS forbidden)
        list(APPEND rules --label "${folder}/ may not include ${target}/" --directive "^#include[\"<]${target}/")
    endforeach()
    scan_sources(found OPTIONS ${rules} FILES ${sources})
    string(APPEND problems "${found}")

    # Every library a target of the folder links: target_link_libraries (whatever the keyword,
    # PUBLIC, PRIVATE, ..., and the spelling of the command), link_libraries, and the link
    # properties, in any argument form ("map", [[map]], $<BUILD_INTERFACE:map>). A link through a
    # variable (${LIBS}) could name any folder unseen, so it fails by itself.
    file(GLOB_RECURSE build_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/CMakeLists.txt
         ${SOURCE_DIR}/${folder}/*.cmake)
    set(linking "^(target_link_libraries\\([^ ]+|link_libraries|(set_property|set_target_properties)\\(.*LINK_LIBRARIES)")
    set(rules --label "${folder}/ links through a variable" --call "${linking}.*\\$(ENV|CACHE)?\\{")
    foreach(linked IN LISTS forbidden)
        folder_names(name ${linked})
        list(APPEND rules --label "${folder}/ may not link ${linked}" --call "${linking}.*${name}")
    endforeach()
    scan_sources(found OPTIONS --cmake ${rules} FILES ${build_files})
    string(APPEND problems "${found}")
endforeach()

fail_on_problems("Includes and links against the layering" "${problems}")
