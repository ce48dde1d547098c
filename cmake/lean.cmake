# The loops over a page's cells, compiled at -O2 in release builds where the rest is optimised
# for size (cmake/libraries.cmake): the page view's (page_view.cpp), the screen's cell stores
# (screen.cpp) and the frame writer's (frame.cpp). The rest of a key's code (decoding, the key
# tests, the presenter) is no slower at -Os, key by key, and 3 KiB smaller: the program's code is
# mapped whole, so each KiB of it is a KiB of its memory. Sanitizer and fuzzing builds keep their
# own flags.
if(NOT QUORVEL_LEAN_PROGRAMS)
    return()
endif()

set(QUORVEL_HOT_SOURCES
    console/screen.cpp
    console/terminal/frame.cpp
    editor/page_view.cpp)

foreach(source IN LISTS QUORVEL_HOT_SOURCES)
    get_filename_component(folder ${PROJECT_SOURCE_DIR}/${source} DIRECTORY)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/${source} DIRECTORY ${folder}
        PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Release>:-O2>)
endforeach()
