# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# errorlog_short_import_library(target DEF file)
#   Replaces the import library that GNU ld writes for the DLL target by one
#   of Microsoft's short-import format, made by llvm-dlltool from the module
#   definition file. Every Windows linker reads that format (link.exe,
#   lld-link, GNU ld), while ld's own import library is refused by an MSVC
#   linker under its default /SAFESEH on 32-bit. The file keeps the name and
#   place of ld's, so the build tree's programs, the installed file and the
#   CMake package all use it.
function(errorlog_short_import_library target)
  cmake_parse_arguments(arg "" "DEF" "" ${ARGN})
  find_program(ERRORLOG_DLLTOOL NAMES llvm-dlltool llvm-dlltool-16 llvm-dlltool-15 llvm-dlltool-14
    DOC "llvm-dlltool, which makes errorlog.lib in Microsoft's short-import format")
  if(NOT ERRORLOG_DLLTOOL)
    message(FATAL_ERROR "llvm-dlltool not found: it makes errorlog.lib, the import library for "
      "every Windows linker (Debian: apt-get install llvm), or set ERRORLOG_DLLTOOL")
  endif()
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(machine i386:x86-64)
  else()
    set(machine i386)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${ERRORLOG_DLLTOOL} -m ${machine} -d ${arg_DEF} -D $<TARGET_FILE_NAME:${target}>
            -l $<TARGET_LINKER_FILE:${target}>
    COMMENT "Short import library of ${target} from ${arg_DEF}"
    VERBATIM)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${arg_DEF})
endfunction()
