// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// A component as a shared object or DLL of its own, built with hidden
// visibility: the status codes it makes and the conditions it compares
// with come from its own copy of errorlog.hpp's category.
#include "errorlog.hpp"

// The build defines STATUS_MODULE_API as the platform's export attribute.
extern "C" {

// The code with which this module failed to make a Handler for the file at
// path.
STATUS_MODULE_API void moduleCreationFailure(const char* path, std::error_code* failure) {
  errorlog::Settings settings;
  settings.filePath = path;
  const errorlog::Handler log(settings, *failure);
}

// code as this module makes it.
STATUS_MODULE_API void moduleCode(StatusCode code, std::error_code* made) {
  *made = errorlog::make_error_code(code);
}

// Whether code, made elsewhere, is expected as this module compares it.
STATUS_MODULE_API bool moduleCodeIs(const std::error_code* code, StatusCode expected) {
  return *code == errorlog::make_error_condition(expected);
}

}  // extern "C"
