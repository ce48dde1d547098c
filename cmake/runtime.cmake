# The two programs load no C++ library. Their build of the project's libraries
# (cmake/libraries.cmake) and their own code are compiled without exceptions, and so without
# unwind tables (16 KB of read-only pages that nothing would read), and without guards on
# function-local statics (the programs run in one thread); the programs bring the few run-time
# functions that the standard templates call (system/runtime/runtime.cpp); and libraries that
# nothing calls are left out at the link. Each start is spared the loading of libstdc++, libm and
# libgcc_s and their private pages: what is left to load are the shared C library and
# libtinfo. Sanitizer and fuzzing builds keep the C++ library: their run-times bring their own
# allocation. Debug builds load it too: without optimisation they call the library's copies of
# std::allocator<char>'s empty constructor and destructor instead of inlining them.
if(NOT QUORVEL_LEAN_PROGRAMS)
    return()
endif()

foreach(target quorvel_system_program quorvel_console_program quorvel_terminfo_program
               quorvel_terminal_program quorvel_editor_program quorvel quorvel-command)
    target_compile_options(${target} PRIVATE -fno-exceptions -fno-asynchronous-unwind-tables
                                             -fno-threadsafe-statics)
endforeach()
foreach(program quorvel quorvel-command)
    target_sources(${program} PRIVATE ${PROJECT_SOURCE_DIR}/system/runtime/runtime.cpp)
    target_link_options(${program} PRIVATE -Wl,--as-needed)
endforeach()
