// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// errorlog.hpp on its own, with the warnings strict callers turn on (as
// errors where ERRORLOG_WERROR is on): the header must not bring any into
// their builds.
#include "errorlog.hpp"

int errorlogCxxLayerCompilesStrictly() {
  std::error_code failure;
  errorlog::Settings settings;
  settings.level = errorlog::Level::data;
  const errorlog::Handler log(settings, failure);
  const unsigned char bytes[2] = {1, 2};
  log.data(bytes, sizeof bytes, "bytes");
  return failure == errorlog::Status::ok ? 0 : 1;
}
