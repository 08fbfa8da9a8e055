# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# The library's binary holds the text of its assertion failures exactly when
# the build checks its assertions: a build that ships keeps no trace of them.
#   -DLIBRARY=<the built library> -DEXPECTED=<0|1>
file(STRINGS "${LIBRARY}" found REGEX "errorlog assertion failed")
if(EXPECTED AND NOT found)
  message(FATAL_ERROR "${LIBRARY} holds no assertions, in a build that should check them")
elseif(NOT EXPECTED AND found)
  message(FATAL_ERROR "${LIBRARY} holds assertions, in a build that ships: ${found}")
endif()
