# The code of each page view and each key, compiled at -O2 in release builds where the rest is
# optimised for size (cmake/libraries.cmake). Sanitizer and fuzzing builds keep their own flags.
if(NOT QUORVEL_LEAN_PROGRAMS)
    return()
endif()

set(QUORVEL_HOT_SOURCES
    console/screen.cpp
    console/key_decoder.cpp
    console/cp437.cpp
    console/keyboard.cpp
    console/terminal/frame.cpp
    console/terminal/presenter.cpp
    console/terminal/terminal_input.cpp
    editor/page_view.cpp
    editor/byte_entry.cpp
    editor/editing_loop.cpp)

foreach(source IN LISTS QUORVEL_HOT_SOURCES)
    get_filename_component(folder ${PROJECT_SOURCE_DIR}/${source} DIRECTORY)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/${source} DIRECTORY ${folder}
        PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Release>:-O2>)
endforeach()
