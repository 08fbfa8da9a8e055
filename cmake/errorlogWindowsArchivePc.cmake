# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# Run by CPack before it packs the Windows archive: the pkg-config file
# names the prefix it was installed to, which an archive unpacked elsewhere
# does not have, so its prefix is made relative to the file's own folder
# (lib/pkgconfig), which pkg-config and pkgconf give as ${pcfiledir}.
file(GLOB_RECURSE errorlog_pc_files "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/errorlog.pc")
foreach(file IN LISTS errorlog_pc_files)
  file(READ ${file} text)
  string(REGEX REPLACE "(^|\n)prefix=[^\n]*" "\\1prefix=\${pcfiledir}/../.." text "${text}")
  file(WRITE ${file} "${text}")
endforeach()
