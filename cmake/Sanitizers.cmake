# Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
# ERRORLOG_SANITIZE selects a sanitizer build for the whole tree:
#   address   AddressSanitizer with UndefinedBehaviorSanitizer, no recovery
#   thread    ThreadSanitizer
set(ERRORLOG_SANITIZE "" CACHE STRING "Sanitizer build: empty, address or thread")
set_property(CACHE ERRORLOG_SANITIZE PROPERTY STRINGS "" address thread)

if(ERRORLOG_SANITIZE STREQUAL "address")
  set(_errorlog_sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
elseif(ERRORLOG_SANITIZE STREQUAL "thread")
  set(_errorlog_sanitizer_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT ERRORLOG_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ERRORLOG_SANITIZE must be empty, address or thread")
endif()

if(_errorlog_sanitizer_flags)
  add_compile_options(${_errorlog_sanitizer_flags})
  add_link_options(${_errorlog_sanitizer_flags})
endif()
