/* Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE. */
/*
 * errorlog: per-component log handles and the catalogue of status codes.
 *
 * A plain C interface, usable from C99 and C++, exported from
 * liberrorlog.so (Linux) and errorlog.dll (Windows, cdecl, unmangled names).
 *
 * Conventions
 *
 *  - Results. A function that can fail returns a StatusCode: 0
 *    (ERRORLOG_OK) is success, anything else is one of the catalogue's codes
 *    (getErrorDescription gives its text); the seven the library itself
 *    returns are named below. Results handed back go through pointer
 *    parameters. Functions that cannot fail return their value directly.
 *    Nothing is ever thrown.
 *
 *  - Ownership. An ErrorHandlerConfig belongs to the caller and is read only
 *    during createErrorHandler; the handle keeps its own copies of the name
 *    and path. An ErrorHandler belongs to the library from createErrorHandler
 *    until destroyErrorHandler, which frees it and nulls the caller's
 *    variable. Texts returned by getErrorDescription are constant, stay valid
 *    while the library is loaded, and must not be changed or freed.
 *
 *  - Texts of the catalogue. A code's text never changes, in any version:
 *    programs and readers of old logs match on the exact words, so none is
 *    corrected, misspellings included. New codes get new texts.
 *
 *  - Null pointers. A null handle given to a logging call is rejected with
 *    ERRORLOG_INVALID_PARAMETER, as is a null handleOut, handleInOut or
 *    description buffer. A null format is rejected only where the handle
 *    takes the message (see Logging below): a handle whose level or
 *    channels drop it returns ERRORLOG_OK without reading the format. A
 *    null config means an all-zero one; a
 *    null handlerName gives "NONAME"; a null logFilePath turns the file
 *    channel off. A null data pointer in logDataMsg writes the header line
 *    without a dump. A null sense pointer in formVESKErrorCode counts as no
 *    sense data. A null "%s" argument prints "(null)".
 *
 *  - Output. Output failures are never reported: a logging call with a
 *    usable handle returns 0 whether or not its line reached the console or
 *    the file. The only text the library prints about itself is
 *    "createErrorHandler failed - (N)" when the log file cannot be opened at
 *    creation, N being the operating system's error number. Logging calls
 *    leave errno (and on Windows the thread's last error) as they found it.
 *
 *  - Threads and processes. The library has no threads, locks, queues or
 *    global settings of its own. A live handle is read-only: any number of
 *    threads may log through it at once. Creating and destroying are the
 *    caller's to order: no thread may use a handle while or after it is
 *    destroyed. The log file is opened, appended to with one write per line,
 *    and closed again for every line, so any number of handles, threads and
 *    processes may share one file, and others may read, move or delete it at
 *    any moment; the next line creates it again. Logging is not
 *    async-signal-safe: do not log from a signal handler.
 *
 *  - Line format. Every message becomes one line of at most 255 characters:
 *
 *        MM/DD/YYYY HH:MM:SS [name:pid:tid] text
 *
 *    local time of the call, the handle's name (at most 8 characters), the
 *    process id and the calling thread's id (on Linux the kernel thread id),
 *    then the text. Error lines start their text with "ERR ". A message too
 *    long for the line loses the end of the caller's formatted text, marked
 *    with "...", never the status code, error number or data length. Dump
 *    lines of logDataMsg follow their header line as "oooo-eeee: xx xx ..."
 *    without time or prefix, 16 bytes to a line. Each line ends with a
 *    newline (CR LF in the file on Windows). A newline inside any text of a
 *    message goes on in a continuation line that starts with a tab, which
 *    counts towards the 255 characters; no other line starts with one, so
 *    no text a caller logs reads as a line of its own.
 *
 *  - Levels. logLevel 0 (ERRORLOG_LEVEL_NONE) writes no message, 1
 *    (ERRORLOG_LEVEL_ERROR) error messages, 2 (ERRORLOG_LEVEL_INFO) also
 *    informational messages, 3 (ERRORLOG_LEVEL_DATA) and more also data
 *    messages. The start line "Error Log started" written at creation
 *    ignores the level.
 *
 *  - Paths. logFilePath is handed to the system as bytes, as fopen takes
 *    it: on Linux the bytes name the file as they are, whatever the
 *    locale; on Windows they are read in the process's ANSI code page
 *    (CreateFileA), so a UTF-8 path with characters beyond ASCII names
 *    another file there: under code page 1252 the two bytes C3 A9 of a
 *    UTF-8 e acute are two characters, A tilde and the copyright sign. A
 *    program whose manifest makes UTF-8 its ANSI code page gets its UTF-8
 *    paths (docs/windows.md). The name is bytes too, shown as given.
 *
 *  - Names and version. Everything this header defines besides the
 *    exported functions and their types starts with ERRORLOG_.
 *    ERRORLOG_VERSION_MAJOR, _MINOR and _PATCH give this header's version,
 *    and ERRORLOG_VERSION_NUMBER the three in one integer, for #if: a
 *    program built with it runs with any library of the same major version
 *    and at least the same minor version.
 */
#ifndef ERRORLOG_H
#define ERRORLOG_H

#include <stddef.h> /* NULL and size_t, for callers */
#include <stdint.h>

/* The major version changes only when the interface loses or changes
 * something, the minor when it grows. */
#define ERRORLOG_VERSION_MAJOR 1
#define ERRORLOG_VERSION_MINOR 0
#define ERRORLOG_VERSION_PATCH 0
/* MAJOR * 1000000 + MINOR * 1000 + PATCH: 1.2.3 is 1002003, so
 * #if ERRORLOG_VERSION_NUMBER >= 1001000 asks for 1.1 or later. */
#define ERRORLOG_VERSION_NUMBER 1000000

/* ERRORLOG_STATIC: the caller links the static library (the CMake target
 * and errorlog.pc define it then), so there is no DLL to import from. */
#if defined(_WIN32)
#if defined(ERRORLOG_STATIC)
#define ERRORLOG_EXPORT
#elif defined(ERRORLOG_BUILDING)
#define ERRORLOG_EXPORT __declspec(dllexport)
#else
#define ERRORLOG_EXPORT __declspec(dllimport)
#endif
#define ERRORLOG_CALL __cdecl
#else
#if defined(__GNUC__)
#define ERRORLOG_EXPORT __attribute__((visibility("default")))
#else
#define ERRORLOG_EXPORT
#endif
#define ERRORLOG_CALL
#endif

/* Compile-time checking of the printf-style formats. MinGW builds use the
 * C99 printf of its own runtime, hence gnu_printf there. */
#if defined(__MINGW32__)
#define ERRORLOG_PRINTF(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#elif defined(__GNUC__)
#define ERRORLOG_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define ERRORLOG_PRINTF(fmt, args)
#endif

#if defined(_MSC_VER) && defined(_PREFAST_)
#include <sal.h>
#define ERRORLOG_FORMAT_STRING _Printf_format_string_
#else
#define ERRORLOG_FORMAT_STRING
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* 32-bit status code; 0 means success. Bit 31 marks a pending request; a
 * code whose top four bits are 0100 is a firmware error code (see below). */
typedef uint32_t StatusCode;

/* The bits of a StatusCode with a meaning of their own. */
/* A pending request: described as "request is pending". */
#define ERRORLOG_PENDING_BIT 0x80000000u
/* The top four bits: 0100, that is ERRORLOG_FIRMWARE_BIT alone, in a
 * firmware error code. */
#define ERRORLOG_FIRMWARE_MASK 0xF0000000u
/* Bit 30, the one bit getVESKErrorDescription tests. */
#define ERRORLOG_FIRMWARE_BIT 0x40000000u

/* The status codes the library's own functions return; every other code
 * comes from callers (getErrorDescription describes them all). Plain
 * integer constants, so they serve in #if and in case labels. */
#define ERRORLOG_OK 0x0000u            /* "no error" */
#define ERRORLOG_OUT_OF_MEMORY 0x0101u /* "out of memory" */
/* "operation failed. Usually due to some system error" */
#define ERRORLOG_OPERATION_FAILED 0x0105u
#define ERRORLOG_BUFFER_TOO_SMALL 0x0107u  /* "buffer is too small" */
#define ERRORLOG_NOT_IMPLEMENTED 0x0109u   /* "not implemented" */
#define ERRORLOG_PATH_TOO_LONG 0x0113u     /* "the file path is too long" */
#define ERRORLOG_INVALID_PARAMETER 0x0402u /* "invalid parameter" */

/* Values of ErrorHandlerConfig.logLevel: each writes the messages of the
 * levels below it too; values above ERRORLOG_LEVEL_DATA act as it does. */
#define ERRORLOG_LEVEL_NONE 0  /* no message */
#define ERRORLOG_LEVEL_ERROR 1 /* logErrMsg, logSysErrMsg */
#define ERRORLOG_LEVEL_INFO 2  /* and logInfoMsg */
#define ERRORLOG_LEVEL_DATA 3  /* and logDataMsg */

/* The log handle. Opaque: callers hold the pointer and never look inside. */
typedef struct ErrorHandler ErrorHandler;

/* Configuration of a new handle. Only the exact value 1 turns a flag on. */
typedef struct ErrorHandlerConfig {
  uint8_t logToConsole;    /* 1: lines go to standard output */
  uint8_t extraChannel1;   /* 1: sets a channel bit that writes nothing */
  uint8_t logToFile;       /* 1: lines go to logFilePath, if it is not null */
  uint8_t extraChannel2;   /* 1: sets a channel bit that writes nothing */
  uint8_t reserved1;       /* not read */
  uint8_t logLevel;        /* ERRORLOG_LEVEL_NONE, _ERROR, _INFO, _DATA */
  uint16_t logSizeKB;      /* not acted on */
  uint32_t reserved2;      /* not read */
  const char* logFilePath; /* at most 255 characters; may be null */
  uint32_t reserved3;      /* not read */
  const char* handlerName; /* shown in every line, cut to 8 characters;
                              null gives "NONAME" */
} ErrorHandlerConfig;

/* ---- Handle lifecycle ---------------------------------------------------- */

/* Builds a handle from config (null: all zero) and stores it in *handleOut,
 * then writes "Error Log started" to the enabled channels whatever the level.
 * Returns ERRORLOG_OK; ERRORLOG_INVALID_PARAMETER for a null handleOut;
 * ERRORLOG_PATH_TOO_LONG when the log file path has more than 255
 * characters; ERRORLOG_OPERATION_FAILED when the log file cannot be opened
 * for appending (after printing "createErrorHandler failed - (N)");
 * ERRORLOG_OUT_OF_MEMORY when memory is short. On failure *handleOut is left
 * as it was. */
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL createErrorHandler(ErrorHandler** handleOut,
                                                            const ErrorHandlerConfig* config);

/* Frees *handleInOut (when not null) and stores null there. Returns
 * ERRORLOG_OK, or ERRORLOG_INVALID_PARAMETER when handleInOut itself is
 * null. Writes no line. */
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL destroyErrorHandler(ErrorHandler** handleInOut);

/* A live handle cannot be changed: reads none of its arguments and always
 * returns ERRORLOG_NOT_IMPLEMENTED. */
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL modifyErrorHandler(ErrorHandler* handle,
                                                            const ErrorHandlerConfig* config);

/* ---- Logging ----------------------------------------------------------------
 * Each checks, in this order, and returns at the first that holds:
 *  1. a null handle: ERRORLOG_INVALID_PARAMETER;
 *  2. a handle whose level is below the message's, or with no channel at all
 *     (none of its config's four flags was 1): ERRORLOG_OK, with no argument
 *     read and nothing formatted or written;
 *  3. a null format: ERRORLOG_INVALID_PARAMETER, also for a handle whose
 *     only channels are the extra ones that write nothing.
 * Otherwise the message is written and the call returns ERRORLOG_OK. So
 * logInfoMsg(handle, NULL) returns ERRORLOG_OK from a handle at
 * ERRORLOG_LEVEL_ERROR: a level that drops a message costs no check of it. */

/* ERRORLOG_LEVEL_INFO: the formatted message. */
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL logInfoMsg(const ErrorHandler* handle,
                                                    ERRORLOG_FORMAT_STRING const char* format, ...)
    ERRORLOG_PRINTF(2, 3);

/* ERRORLOG_LEVEL_ERROR: "ERR " + message + " - (0x<code>) <description of
 * code>". */
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL logErrMsg(const ErrorHandler* handle, StatusCode code,
                                                   ERRORLOG_FORMAT_STRING const char* format, ...)
    ERRORLOG_PRINTF(3, 4);

/* ERRORLOG_LEVEL_ERROR: "ERR " + message + " - syserr: (<n>) <system
 * text>", n being the calling thread's last OS error (errno; GetLastError on
 * Windows), read before anything else. Call it right after the failing
 * system call. */
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL logSysErrMsg(const ErrorHandler* handle,
                                                      ERRORLOG_FORMAT_STRING const char* format,
                                                      ...) ERRORLOG_PRINTF(2, 3);

/* ERRORLOG_LEVEL_DATA: message + " (DATA length <length>)", then a hex dump
 * of the length bytes at data, 16 to a line. data must hold length readable
 * bytes; a null data writes the header line only. */
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL logDataMsg(const ErrorHandler* handle, const uint8_t* data,
                                                    uint32_t length,
                                                    ERRORLOG_FORMAT_STRING const char* format, ...)
    ERRORLOG_PRINTF(4, 5);

/* ---- Status codes -------------------------------------------------------- */

/* The constant English text of any code; never null. Unknown codes give
 * "unknown error", pending codes "request is pending". */
ERRORLOG_EXPORT const char* ERRORLOG_CALL getErrorDescription(StatusCode code);

/* ---- Firmware error codes ---------------------------------------------------
 * Layout: 0100 | sense key (bits 27-24) | ASC (23-16) | ASCQ (15-8) |
 * completion status (7-0). */

/* 0 for status 0; otherwise 0x40000000 | status with the sense key (when
 * senseLength >= 3) and ASC and ASCQ (when senseLength >= 14) of the sense
 * data. Fixed-format sense data is read at bytes 2, 12 and 13; descriptor
 * format (response code 0x72/0x73) at bytes 1, 2 and 3, each only when
 * senseLength covers it. sense must hold senseLength readable bytes; a null
 * sense counts as none. */
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL formVESKErrorCode(uint8_t status, const uint8_t* sense,
                                                           uint32_t senseLength);

/* 1 when the top four bits of code are 0100 ((code & ERRORLOG_FIRMWARE_MASK)
 * == ERRORLOG_FIRMWARE_BIT), else 0. */
ERRORLOG_EXPORT uint8_t ERRORLOG_CALL isVESKErrorCode(StatusCode code);

/* The fields of any code, whether or not it is a firmware error code. */
ERRORLOG_EXPORT uint8_t ERRORLOG_CALL getVESKErrorAsc(StatusCode code);
ERRORLOG_EXPORT uint8_t ERRORLOG_CALL getVESKErrorAscq(StatusCode code);
ERRORLOG_EXPORT uint8_t ERRORLOG_CALL getVESKErrorSenseKey(StatusCode code);
ERRORLOG_EXPORT uint8_t ERRORLOG_CALL getVESKErrorStatus(StatusCode code);

/* The bytes getVESKErrorDescription writes: 59 characters and a NUL. */
#define ERRORLOG_VESK_DESCRIPTION_SIZE 60

/* Writes "completion status: 0xSS sense key: 0xK asc: 0xAA ascq: 0xQQ"
 * (ERRORLOG_VESK_DESCRIPTION_SIZE bytes with its NUL) into buffer. Returns
 * ERRORLOG_OK; ERRORLOG_INVALID_PARAMETER when ERRORLOG_FIRMWARE_BIT of code
 * is clear or buffer is null; ERRORLOG_BUFFER_TOO_SMALL when bufferSize is
 * below ERRORLOG_VESK_DESCRIPTION_SIZE. The buffer is untouched on
 * failure. */
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL getVESKErrorDescription(StatusCode code, char* buffer,
                                                                 uint32_t bufferSize);

#ifdef __cplusplus
}
#endif

#endif /* ERRORLOG_H */
