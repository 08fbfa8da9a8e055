/* Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE. */
/* A program of the suite as Microsoft's tool chain builds it: compiled as C
 * and as C++ (and on 32-bit also with __stdcall or __fastcall as the default
 * convention), linked against errorlog.lib, run on the Universal CRT.
 *   consumer lines FILE   calls every export; checks each line in FILE,
 *                         byte for byte, and prints them to the console only
 *                         through the library (the caller compares both)
 *   consumer order        printf, a line, printf: the console shows them in
 *                         that order
 *   consumer zone FILE    the time zone the program sets through its runtime
 *                         is the one of the library's next line
 * Exits 0 when every check passed; each failure is named on stderr. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "errorlog.h"

#ifdef __cplusplus
extern "C" {
#endif
__declspec(dllimport) unsigned long __stdcall GetCurrentProcessId(void);
__declspec(dllimport) unsigned long __stdcall GetCurrentThreadId(void);
__declspec(dllimport) void __stdcall SetLastError(unsigned long error);
#ifdef __cplusplus
}
#endif

static int failures = 0;

static void fail(const char* what, const char* detail) {
  fprintf(stderr, "FAILED: %s: %s\n", what, detail);
  ++failures;
}

static void expectCode(const char* what, StatusCode got, StatusCode want) {
  char detail[64];
  if (got == want) return;
  snprintf(detail, sizeof detail, "0x%x, not 0x%x", (unsigned)got, (unsigned)want);
  fail(what, detail);
}

static void expectText(const char* what, const char* got, const char* want) {
  if (got == NULL || strcmp(got, want) != 0) fail(what, got == NULL ? "(null)" : got);
}

/* "MM/DD/YYYY HH:MM:SS" of t as this program's runtime converts it. */
static void stamp(__time64_t t, char out[20]) {
  struct tm local;
  if (_localtime64_s(&local, &t) != 0 || strftime(out, 20, "%m/%d/%Y %H:%M:%S", &local) != 19) {
    strcpy(out, "no local time");
  }
}

/* The file's whole content, NUL-terminated, in a buffer of size bytes. */
static size_t readAll(const char* path, char* buffer, size_t size) {
  size_t length = 0;
  FILE* file = fopen(path, "rb");
  if (file != NULL) {
    length = fread(buffer, 1, size - 1, file);
    fclose(file);
  }
  buffer[length] = '\0';
  return length;
}

/* Checks that text holds exactly the lines given, each ended by CR LF and,
 * unless it is a dump line (given with a leading '|'), behind a stamp of a
 * second from first to last and the prefix of this process and thread. */
static void expectLines(const char* what, const char* text, const char* name, __time64_t first,
                        __time64_t last, const char* const* lines, int count) {
  char ids[64];
  char earliest[20];
  char latest[20];
  const char* at = text;
  int i;
  snprintf(ids, sizeof ids, " [%s:%lu:%lu] ", name, GetCurrentProcessId(), GetCurrentThreadId());
  stamp(first, earliest);
  stamp(last, latest);
  for (i = 0; i < count; ++i) {
    const char* end = strstr(at, "\r\n");
    const size_t idsLength = strlen(ids);
    const size_t lineLength = strlen(lines[i]);
    char line[512];
    if (end == NULL) {
      fail(what, "a line is missing or not ended by CR LF");
      return;
    }
    snprintf(line, sizeof line, "%.*s", (int)(end - at), at);
    if (lines[i][0] == '|') {
      if (strcmp(line, lines[i] + 1) != 0) fail(what, line);
    } else if ((strncmp(at, earliest, 19) != 0 && strncmp(at, latest, 19) != 0) ||
               strncmp(at + 19, ids, idsLength) != 0 ||
               (size_t)(end - at) != 19 + idsLength + lineLength ||
               strncmp(at + 19 + idsLength, lines[i], lineLength) != 0) {
      fail(what, line);
    }
    at = end + 2;
  }
  if (*at != '\0') fail(what, "more than the lines written");
}

static ErrorHandler* openHandler(const char* name, const char* path, uint8_t toConsole) {
  ErrorHandlerConfig config;
  ErrorHandler* handle = NULL;
  memset(&config, 0, sizeof config);
  config.logToConsole = toConsole;
  config.logToFile = path != NULL;
  config.logLevel = ERRORLOG_LEVEL_DATA;
  config.logFilePath = path;
  config.handlerName = name;
  expectCode("createErrorHandler", createErrorHandler(&handle, &config), ERRORLOG_OK);
  return handle;
}

static int lines(const char* path) {
  static const uint8_t sense[18] = {0x70, 0, 0x05, 0, 0, 0, 0, 0x0a, 0, 0, 0, 0, 0x84, 0x5e};
  static const char* const expected[] = {
      "Error Log started",
      "info 7 seven 7 -1 ffffffff",
      "ERR err 2 - (0x4020) physical drive not found",
      "ERR custom - syserr: (536875572) ",
      "sense data of the failed command (DATA length 18)",
      "|0000-000f: 70 00 05 00 00 00 00 0a 00 00 00 00 84 5e 00 00",
      "|0010-0011: 00 00",
  };
  static char content[4096];
  char description[60];
  ErrorHandler* handle;
  StatusCode code;
  const __time64_t first = _time64(NULL);
  __time64_t last;

  handle = openHandler("MSVC", path, 1);
  expectCode("logInfoMsg", logInfoMsg(handle, "info %d %s %u %lld %x", 7, "seven", 7u, -1LL, ~0u),
             ERRORLOG_OK);
  expectCode("logErrMsg", logErrMsg(handle, 0x4020, "err %d", 2), ERRORLOG_OK);
  SetLastError(0x20001234);
  expectCode("logSysErrMsg", logSysErrMsg(handle, "custom"), ERRORLOG_OK);
  expectCode("logDataMsg",
             logDataMsg(handle, sense, sizeof sense, "sense data of the failed %s", "command"),
             ERRORLOG_OK);
  expectCode("modifyErrorHandler", modifyErrorHandler(handle, NULL), ERRORLOG_NOT_IMPLEMENTED);
  expectCode("destroyErrorHandler", destroyErrorHandler(&handle), ERRORLOG_OK);
  if (handle != NULL) fail("destroyErrorHandler", "the handle is not null");
  last = _time64(NULL);
  readAll(path, content, sizeof content);
  expectLines("log file", content, "MSVC", first, last, expected,
              (int)(sizeof expected / sizeof expected[0]));

  expectText("getErrorDescription", getErrorDescription(0x4020), "physical drive not found");
  code = formVESKErrorCode(0x02, sense, sizeof sense);
  expectCode("formVESKErrorCode", code, 0x45845E02u);
  expectCode("isVESKErrorCode", isVESKErrorCode(code), 1);
  expectCode("getVESKErrorAsc", getVESKErrorAsc(code), 0x84);
  expectCode("getVESKErrorAscq", getVESKErrorAscq(code), 0x5E);
  expectCode("getVESKErrorSenseKey", getVESKErrorSenseKey(code), 0x5);
  expectCode("getVESKErrorStatus", getVESKErrorStatus(code), 0x02);
  expectCode("getVESKErrorDescription",
             getVESKErrorDescription(code, description, sizeof description), ERRORLOG_OK);
  expectText("getVESKErrorDescription", description,
             "completion status: 0x02 sense key: 0x5 asc: 0x84 ascq: 0x5E");
  return failures;
}

/* The caller checks the console's order: "1 ...", the start line, "2 ...",
 * "3 ..." (which stays in the runtime's buffer until the program ends). */
static int order(void) {
  ErrorHandler* handle;
  printf("1 printed by the program before createErrorHandler\n");
  handle = openHandler("ORDER", NULL, 1);
  logInfoMsg(handle, "2 written by the library");
  printf("3 printed by the program after the line\n");
  destroyErrorHandler(&handle);
  return failures;
}

static int zone(const char* path) {
  static const char* const zones[] = {"AAA-5:30", "BBB+3"};
  static char content[4096];
  const char* const expected[] = {"Error Log started", "in AAA-5:30", "in BBB+3"};
  ErrorHandler* handle;
  __time64_t first;
  __time64_t last;
  int i;
  /* The start line in the zone the program started with. */
  handle = openHandler("ZONE", path, 0);
  for (i = 0; i < 2; ++i) {
    if (_putenv_s("TZ", zones[i]) != 0) fail("_putenv_s", zones[i]);
    _tzset();
    first = _time64(NULL);
    logInfoMsg(handle, "in %s", zones[i]);
    last = _time64(NULL);
    readAll(path, content, sizeof content);
    /* The line just written, the last of the file. */
    {
      char* lineStart = content;
      char* end = strstr(content, "\r\n");
      while (end != NULL && end[2] != '\0') {
        lineStart = end + 2;
        end = strstr(lineStart, "\r\n");
      }
      expectLines(zones[i], lineStart, "ZONE", first, last, &expected[i + 1], 1);
    }
  }
  destroyErrorHandler(&handle);
  return failures;
}

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "lines") == 0) return lines(argv[2]);
  if (argc == 2 && strcmp(argv[1], "order") == 0) return order();
  if (argc == 3 && strcmp(argv[1], "zone") == 0) return zone(argv[2]);
  fprintf(stderr, "usage: consumer lines FILE | order | zone FILE\n");
  return 2;
}
