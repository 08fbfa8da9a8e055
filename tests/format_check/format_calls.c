/* Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE. */
/*
 * Calls of the four printf-style exports. As it stands every argument
 * matches its conversion, and the file compiles cleanly with format
 * warnings as errors. Each FORMAT_FAULT_* macro swaps in one faulty call,
 * which the header's format attributes must turn into a compile error:
 * proof that every caller's formats are checked, and that each attribute
 * names the right parameters.
 */
#include "errorlog.h"

void formatCalls(const ErrorHandler* log, StatusCode code, const uint8_t* data, uint32_t length) {
#if defined(FORMAT_FAULT_INFO_INT_FOR_STRING)
  (void)logInfoMsg(log, "array %s online", 42);
#elif defined(FORMAT_FAULT_INFO_MISSING_ARGUMENT)
  (void)logInfoMsg(log, "drive %d of array %d", 3);
#elif defined(FORMAT_FAULT_INFO_EXTRA_ARGUMENT)
  (void)logInfoMsg(log, "array online", 0);
#else
  (void)logInfoMsg(log, "array %s online, drive %d of %u", "A0", 3, 8u);
#endif

#if defined(FORMAT_FAULT_ERR_INT_FOR_STRING)
  (void)logErrMsg(log, code, "create logical drive %s failed", 3);
#else
  (void)logErrMsg(log, code, "create logical drive %d failed on %s", 3, "A0");
#endif

#if defined(FORMAT_FAULT_SYSERR_STRING_FOR_INT)
  (void)logSysErrMsg(log, "open of drive %d failed", "/dev/sg3");
#else
  (void)logSysErrMsg(log, "open of %s failed", "/dev/sg3");
#endif

#if defined(FORMAT_FAULT_DATA_INT_FOR_POINTER)
  (void)logDataMsg(log, data, length, "sense data of %p", length);
#else
  (void)logDataMsg(log, data, length, "sense data of %p, %lu bytes", (const void*)data,
                   (unsigned long)length);
#endif
}
