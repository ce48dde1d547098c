/* The code that the editing loop runs key after key, in one place right after the PLT, so that
   it takes as few pages as it can: the program hands its code pages back once start-up is done
   and maps each page anew when code on it runs (system/spare_memory.cpp).

   The program's own functions on that path are marked hot ([[gnu::hot]]), which the compiler
   puts in sections .text.hot.*; the standard library's templates that the path calls are named
   here, as they cannot be marked: instances shared by the whole program by their names, and
   the copies that the compiler specialised for one source file by that file. The group comes
   in three parts, each used by fewer terminals than the one before: what every key runs, what
   the keys run where the terminal shows the information line, and the value panel's code, so
   that a terminal which shows less maps fewer pages. A function left out costs the run a page of
   its memory where it lies among the others, never a fault.

   An addition to the linker's own script (INSERT), read with -T. */
SECTIONS
{
    .text.hot :
    {
        /* What every key runs. */
        EXCLUDE_FILE(*:view_window.cpp.o *:value_text.cpp.o *:float_text.cpp.o)
            *(.text.hot .text.hot.*)
        /* std::string */
        *(.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE10_M_disposeEv)
        *(.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE9_M_mutateEmmPKcm)
        *(.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE10_M_replaceEmmPKcm)
        *(.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE7_S_copyEPcPKcm)
        *(.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE7_S_moveEPcPKcm)
        *(.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE9_S_assignEPcmc)
        *(.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEC2EOS4_)
        *(.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEC2ERKS4_)
        *(.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEC2IS3_EEPKcRKS3_)
        *(.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE9_M_appendEPKcm)
        *(.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE6appendEPKc)
        *(.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE6appendEPKcm)
        *(.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE7replaceEmmPKcm)
        *(.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE9push_backEc)
        *(.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE12_M_constructEmc)
        /* std::string_view */
        *(.text._ZNKSt17basic_string_viewIcSt11char_traitsIcEE4findEcm)
        *(.text._ZNKSt17basic_string_viewIcSt11char_traitsIcEE6substrEmm)
        /* the keys decoded, the information line's parts, the record of changes */
        *(.text._ZNSt6vectorI9KeyStringSaIS0_EE17_M_realloc_insertIJRKS0_EEEvN9__gnu_cxx17__normal_iteratorIPS0_S2_EEDpOT_)
        *(.text._ZNKSt5dequeIN12ChangeRecord5EntryESaIS1_EE4sizeEv)
        *(.text._ZNSt5dequeIN12ChangeRecord5EntryESaIS1_EE4backEv)
        *:information_line.cpp.o(.text._ZNSt* .text._ZNKSt* .text._ZSt*)
        *:page_view.cpp.o(.text._ZNSt7__cxx1112basic_string*)
        *:undo.cpp.o(.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEaSEOS4_*)
        *:undo.cpp.o(.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE9_M_createERmm*)
        *:change_record.cpp.o(.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE9_M_createERmm*)
        *:change_record.cpp.o(.text._ZSt12construct_atIN12ChangeRecord5Entry*)
        /* Next what the keys run where the terminal shows the information line (on more than 25
           rows, or fewer): its fitting to the width and the byte's values on it. */
        *:view_window.cpp.o(.text.hot.* .text._ZNSt* .text._ZNKSt* .text._ZSt* .text._ZZ*)
        /* the room of a longer string, in each source file's copy */
        *(.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE9_M_createERmm*)
        *(.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEC2ISt17basic_string_viewIcS2_EvEERKT_RKS3_)
        *(.text._ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE14_M_replace_auxEmmmc)
        *:value_view.cpp.o(.text .text.*)
        *:value_text.cpp.o(.text .text.*)
        *:float_text.cpp.o(.text .text.*)
        /* Last the value panel's own, where the terminal has room for it beside or below the
           page. So where a terminal shows less, those pages are not mapped. */
        *:value_panel.cpp.o(.text .text.*)
    }
}
INSERT BEFORE .text;
