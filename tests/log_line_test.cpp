#include <gtest/gtest.h>

#include "log_line.h"
