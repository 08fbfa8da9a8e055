/*
 * errorlog: per-component log handles and the catalogue of status codes.
 *
 * A plain C interface, usable from C99 and C++, exported from
 * liberrorlog.so (Linux) and errorlog.dll (Windows, cdecl, unmangled names).
 *
 * Conventions
 *
 *  - Results. A function that can fail returns a StatusCode: 0 is success,
 *    anything else is one of the catalogue's codes (getErrorDescription gives
 *    its text). Results handed back go through pointer parameters. Functions
 *    that cannot fail return their value directly. Nothing is ever thrown.
 *
 *  - Ownership. An ErrorHandlerConfig belongs to the caller and is read only
 *    during createErrorHandler; the handle keeps its own copies of the name
 *    and path. An ErrorHandler belongs to the library from createErrorHandler
 *    until destroyErrorHandler, which frees it and nulls the caller's
 *    variable. Texts returned by getErrorDescription are constant, stay valid
 *    while the library is loaded, and must not be changed or freed.
 *
 *  - Null pointers. A null handle given to a logging call is rejected with
 *    0x0402 ("invalid parameter"), as is a null handleOut, handleInOut,
 *    format or description buffer. A null config means an all-zero one; a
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
 *    newline (CR LF in the file on Windows).
 *
 *  - Levels. logLevel 0 writes no message, 1 error messages, 2 also
 *    informational messages, 3 and more also data messages. The start line
 *    "Error Log started" written at creation ignores the level.
 */
#ifndef ERRORLOG_H
#define ERRORLOG_H

#include <stdint.h>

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

/* The log handle. Opaque: callers hold the pointer and never look inside. */
typedef struct ErrorHandler ErrorHandler;

/* Configuration of a new handle. Only the exact value 1 turns a flag on. */
typedef struct ErrorHandlerConfig {
  uint8_t logToConsole;    /* 1: lines go to standard output */
  uint8_t extraChannel1;   /* 1: sets a channel bit that writes nothing */
  uint8_t logToFile;       /* 1: lines go to logFilePath, if it is not null */
  uint8_t extraChannel2;   /* 1: sets a channel bit that writes nothing */
  uint8_t reserved1;       /* not read */
  uint8_t logLevel;        /* 0 none, 1 errors, 2 + info, 3+ + data */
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
 * Returns 0; 0x0402 for a null handleOut; 0x0113 when the log file path has
 * more than 255 characters; 0x0105 when the log file cannot be opened for
 * appending (after printing "createErrorHandler failed - (N)"); 0x0101 when
 * memory is short. On failure *handleOut is left as it was. */
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL
createErrorHandler(ErrorHandler** handleOut, const ErrorHandlerConfig* config);

/* Frees *handleInOut (when not null) and stores null there. Returns 0, or
 * 0x0402 when handleInOut itself is null. Writes no line. */
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL destroyErrorHandler(ErrorHandler** handleInOut);

/* A live handle cannot be changed: reads none of its arguments and always
 * returns 0x0109 ("not implemented"). */
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL modifyErrorHandler(ErrorHandler* handle,
                                                            const ErrorHandlerConfig* config);

/* ---- Logging ----------------------------------------------------------------
 * Each returns 0x0402 for a null handle, 0 when the handle's level or
 * channels drop the message (nothing is formatted then), 0x0402 for a null
 * format of a message that would be written, and 0 otherwise. */

/* Level 2: the formatted message. */
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL logInfoMsg(const ErrorHandler* handle,
                                                    ERRORLOG_FORMAT_STRING const char* format, ...)
    ERRORLOG_PRINTF(2, 3);

/* Level 1: "ERR " + message + " - (0x<code>) <description of code>". */
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL logErrMsg(const ErrorHandler* handle, StatusCode code,
                                                   ERRORLOG_FORMAT_STRING const char* format, ...)
    ERRORLOG_PRINTF(3, 4);

/* Level 1: "ERR " + message + " - syserr: (<n>) <system text>", n being the
 * calling thread's last OS error (errno; GetLastError on Windows), read
 * before anything else. Call it right after the failing system call. */
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL logSysErrMsg(const ErrorHandler* handle,
                                                      ERRORLOG_FORMAT_STRING const char* format,
                                                      ...) ERRORLOG_PRINTF(2, 3);

/* Level 3: message + " (DATA length <length>)", then a hex dump of the
 * length bytes at data, 16 to a line. data must hold length readable bytes;
 * a null data writes the header line only. */
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL logDataMsg(const ErrorHandler* handle,
                                                    const uint8_t* data, uint32_t length,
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

/* 1 when the top four bits of code are 0100, else 0. */
ERRORLOG_EXPORT uint8_t ERRORLOG_CALL isVESKErrorCode(StatusCode code);

/* The fields of any code, whether or not it is a firmware error code. */
ERRORLOG_EXPORT uint8_t ERRORLOG_CALL getVESKErrorAsc(StatusCode code);
ERRORLOG_EXPORT uint8_t ERRORLOG_CALL getVESKErrorAscq(StatusCode code);
ERRORLOG_EXPORT uint8_t ERRORLOG_CALL getVESKErrorSenseKey(StatusCode code);
ERRORLOG_EXPORT uint8_t ERRORLOG_CALL getVESKErrorStatus(StatusCode code);

/* Writes "completion status: 0xSS sense key: 0xK asc: 0xAA ascq: 0xQQ"
 * (59 characters and a NUL) into buffer. Returns 0; 0x0402 when bit 30 of
 * code is clear or buffer is null; 0x0107 when bufferSize is below 60. The
 * buffer is untouched on failure. */
ERRORLOG_EXPORT StatusCode ERRORLOG_CALL getVESKErrorDescription(StatusCode code, char* buffer,
                                                                 uint32_t bufferSize);

#ifdef __cplusplus
}
#endif

#endif /* ERRORLOG_H */
