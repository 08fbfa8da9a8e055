// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// consumer.c in C++, through errorlog.hpp: the same two lines on its
// console and in consumer.log.
#include <errorlog.hpp>

#include <cstdio>
#include <system_error>

int main() {
  errorlog::Settings settings;
  settings.name = "CONSUMER";
  settings.console = true;
  settings.filePath = "consumer.log";
  settings.level = errorlog::Level::error;
  std::error_code failure;
  const errorlog::Handler log(settings, failure);
  if (failure) {
    std::fprintf(stderr, "errorlog::Handler: %s\n", failure.message().c_str());
    return 1;
  }
  return log.error(0x45845e02, "create logical drive 3 failed") ? 1 : 0;
}
