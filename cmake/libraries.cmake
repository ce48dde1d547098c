# The project's libraries come in two builds from the same sources and settings: NAME, which
# the tests link, with the compiler's usual code, and NAME_program, which the two programs link,
# built without exceptions and unwind tables (cmake/runtime.cmake). The tests need the first:
# they leave the program's end through an exception, which must pass through the library's
# frames and run their destructors. Sanitizer and fuzzing builds make NAME only, and the
# programs link it.
if(QUORVEL_SANITIZE OR QUORVEL_FUZZ)
    set(QUORVEL_LEAN_PROGRAMS OFF)
else()
    set(QUORVEL_LEAN_PROGRAMS ON)
endif()

# The build of a project library that the programs link.
function(quorvel_program_library name out)
    if(QUORVEL_LEAN_PROGRAMS AND name MATCHES "^quorvel_")
        set(${out} ${name}_program PARENT_SCOPE)
    else()
        set(${out} ${name} PARENT_SCOPE)
    endif()
endfunction()

# quorvel_library(NAME SOURCES files... [LINK libraries...] [INCLUDE folders...]
#                 [DEFINITIONS definitions...])
# LINK names other project libraries (each build links the same build of them) and outside
# libraries; INCLUDE and DEFINITIONS are private to the library.
function(quorvel_library name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;LINK;INCLUDE;DEFINITIONS")
    set(builds ${name})
    if(QUORVEL_LEAN_PROGRAMS)
        list(APPEND builds ${name}_program)
    endif()
    foreach(target IN LISTS builds)
        add_library(${target} STATIC ${ARG_SOURCES})
        target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
        if(ARG_INCLUDE)
            target_include_directories(${target} PRIVATE ${ARG_INCLUDE})
        endif()
        if(ARG_DEFINITIONS)
            target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
        endif()
        foreach(library IN LISTS ARG_LINK)
            if(target STREQUAL name)
                target_link_libraries(${target} PUBLIC ${library})
            else()
                quorvel_program_library(${library} linked)
                target_link_libraries(${target} PUBLIC ${linked})
            endif()
        endforeach()
        quorvel_warnings(${target})
    endforeach()
endfunction()

# Links a program with the programs' build of project libraries.
function(quorvel_link_program program)
    foreach(library IN LISTS ARGN)
        quorvel_program_library(${library} linked)
        target_link_libraries(${program} PRIVATE ${linked})
    endforeach()
endfunction()
