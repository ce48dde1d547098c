# Release builds of the two programs made small: what runs once or seldom (start-up, prompts,
# failures, the interpreter) is optimised for size, so that fewer pages of the program are
# touched and kept; the code of each page view and each key stays at -O2. Unused functions and
# data are dropped at the link. Sanitizer builds keep their own flags.
if(QUORVEL_SANITIZE OR QUORVEL_FUZZ)
    return()
endif()

set(QUORVEL_HOT_SOURCES
    quorvel_console console/screen.cpp
    quorvel_console console/key_decoder.cpp
    quorvel_console console/cp437.cpp
    quorvel_console console/keyboard.cpp
    quorvel_terminal console/terminal/frame.cpp
    quorvel_terminal console/terminal/presenter.cpp
    quorvel_terminal console/terminal/terminal_input.cpp
    quorvel_editor editor/page_view.cpp
    quorvel_editor editor/byte_entry.cpp
    quorvel_editor editor/editing_loop.cpp)

foreach(target quorvel_system quorvel_console quorvel_terminfo quorvel_terminal quorvel_editor
               quorvel_system_program quorvel_console_program quorvel_terminfo_program
               quorvel_terminal_program quorvel_editor_program quorvel quorvel-command)
    target_compile_options(${target} PRIVATE
        $<$<CONFIG:Release>:-Os -ffunction-sections -fdata-sections>)
endforeach()
foreach(program quorvel quorvel-command)
    target_link_options(${program} PRIVATE $<$<CONFIG:Release>:-Wl,--gc-sections>)
endforeach()

list(LENGTH QUORVEL_HOT_SOURCES count)
math(EXPR last "${count} - 1")
foreach(index RANGE 0 ${last} 2)
    math(EXPR next "${index} + 1")
    list(GET QUORVEL_HOT_SOURCES ${index} target)
    list(GET QUORVEL_HOT_SOURCES ${next} source)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/${source} TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Release>:-O2>)
endforeach()
