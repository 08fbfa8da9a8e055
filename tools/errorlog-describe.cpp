// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// errorlog-describe: the support engineer's tool. It describes status codes
// as log lines show them, with the standard SCSI meaning of a firmware
// error code beside the catalogue's text; forms the code of pasted sense
// data; annotates log files; lists and searches the catalogue. The usage
// text below is its contract; the tests hold it to its output and exit
// status.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "describe/catalogue.h"
#include "describe/describe_platform.h"
#include "describe/io.h"
#include "describe/log.h"
#include "describe/modes.h"
#include "describe/options.h"
#include "describe/standard_texts.h"
#include "errorlog.h"

namespace {

using describe::Mode;
using describe::Output;
using describe::Problem;
using describe::Request;

// Starts the messages on standard error and the version line; the usage text spells the name out
// by itself.
constexpr char kProgram[] = "errorlog-describe";

// Exit statuses.
constexpr int kExitDone = 0;
// These values are the ones the "Exit status" part of kUsage promises, so a change to one has to
// be made in both places.
constexpr int kExitOutputFailed = 1;
// Covers a bad command line as well as input that cannot be read or understood; the two differ
// only in whether report adds the hint at --help.
constexpr int kExitBadInput = 2;
constexpr int kExitNotFound = 3;

// usage() looks for the first "Ctrl-D" in this text and puts the platform's keys in its place, so
// the word has to stay unbroken and no earlier mention of it may be added. The examples of output
// repeat what other code prints and have to change along with it.
constexpr char kUsage[] =
    "Usage: errorlog-describe [--json] [CODE...|-]\n"
    "       errorlog-describe --sense STATUS [--json] [BYTES...|-|--file FILE|--binary FILE]\n"
    "       errorlog-describe --log FILE|- [--errors] [--json]\n"
    "       errorlog-describe --summary FILE...|- [--json]\n"
    "       errorlog-describe --list | --search TEXT\n"
    "       errorlog-describe --version | --help | -h\n"
    "\n"
    "Describes errorlog status codes for whoever reads a log: the catalogue's\n"
    "text, and for a firmware error code the standard SCSI meaning of its\n"
    "completion status, sense key, ASC and ASCQ.\n"
    "\n"
    "  CODE        a status code in hexadecimal with 0x (0x45845e02) or in\n"
    "              decimal (1166302722), also as pasted from a log line,\n"
    "              \"(0x45845e02)\" or \"0x45845e02,\". A number with a leading\n"
    "              zero needs its base: write 0x0402, or 402 for decimal. A\n"
    "              decimal number the catalogue lacks whose hexadecimal\n"
    "              reading it has gets a note saying how to write that.\n"
    "  -           reads the codes from standard input, any number a line,\n"
    "              and describes each line as it comes; so does no CODE at\n"
    "              all when standard input is not a terminal.\n"
    "  --sense     forms the firmware error code of a failed SCSI command from\n"
    "              its completion STATUS (0x02 or 2) and sense data, describes\n"
    "              it, and shows what the sense data say by the standard: the\n"
    "              format, the information field, FILEMARK, EOM and ILI, the\n"
    "              command-specific information, the FRU code, the\n"
    "              sense-key-specific field and every descriptor, and where\n"
    "              the code reads the bytes otherwise. BYTES are pairs of hex\n"
    "              digits, alone or run together, with or without 0x,\n"
    "              separated by spaces, tabs, commas or colons; the dump lines\n"
    "              of a log, xxd lines and hexdump -C lines are read with their\n"
    "              offsets and text columns skipped. Each argument is a line:\n"
    "              quote a pasted line. Without BYTES (or with -) the lines\n"
    "              come from standard input: paste them, then Ctrl-D.\n"
    "              --file FILE reads them from FILE, --binary FILE takes FILE's\n"
    "              bytes as they are. --sense=STATUS, --file=FILE and\n"
    "              --binary=FILE work too.\n"
    "  --log       copies the log FILE (- for standard input) unchanged, and\n"
    "              after each error line with a firmware error code writes\n"
    "              its meaning, indented by four spaces; a data message of\n"
    "              sense data gets their meaning after its dump lines, with\n"
    "              the code of the error line its writer (name, pid, tid)\n"
    "              logged right before it, or said to be unattached. Where\n"
    "              the logged text of a code is not this build's, both are\n"
    "              shown. FILE may be a host file of the collector (one JSON\n"
    "              record a line): each record is read as the log line it\n"
    "              was made of. Lines that start with a tab continue the\n"
    "              message before them.\n"
    "  --summary   prints each status code and system error of the error\n"
    "              lines of the FILEs (logs or host files; - for standard\n"
    "              input), the most frequent first: its text, count, first\n"
    "              and last time, and the writers (names; hosts of records).\n"
    "  --errors    keeps only the error lines and the data messages with\n"
    "              their dump lines.\n"
    "  --json      writes one JSON object a line instead: for each code, for\n"
    "              the sense data, for each annotated line of the log, or\n"
    "              for each entry of the summary; the manual page lists its\n"
    "              members.\n"
    "  --list      prints the status code table and the firmware message\n"
    "              table in table order, one entry a line, tab-separated:\n"
    "                status    0x107   buffer is too small\n"
    "                firmware  0x84    0x5e    invalid RAID level\n"
    "  --search    prints the entries whose text contains TEXT, in any case,\n"
    "              from those tables and from the standard's: sense keys and\n"
    "              ASC/ASCQ texts.\n"
    "                sense-key 0x3     MEDIUM ERROR\n"
    "                standard  0x11    0x00    Unrecovered read error\n"
    "  --version   prints the version of the tool and its library.\n"
    "  --help, -h  prints this text.\n"
    "\n"
    "Each code gets a line with its text; a firmware error code (top four\n"
    "bits 0100) also gets indented lines with its standard meaning:\n"
    "  0x45845e02 invalid RAID level\n"
    "      completion status 0x02: CHECK CONDITION\n"
    "      sense key 0x5: ILLEGAL REQUEST\n"
    "      asc 0x84 ascq 0x5e: vendor specific, described by the firmware's text above\n"
    "When the text is the firmware's common result for the ASCQ while the ASC\n"
    "is a standard one (0x01 to 0x7f), a warning line says so first.\n"
    "\n"
    "Exit status:\n"
    "  0  done; also when the reader of standard output has gone (a closed\n"
    "     pipe, as after head), which ends the output quietly.\n"
    "  1  standard output could not be written, with a message.\n"
    "  2  bad input or a bad command line, with a message on standard error\n"
    "     that names it; bad arguments leave standard output empty, a bad\n"
    "     line of standard input ends the output after the lines before it.\n"
    "  3  --search found no entry.\n";

// Reads every input before it writes a line, so that a summary is of all
// of them or, when one cannot be read, none.
Problem summarizeLogs(const Request& request, Output& out) {
  // Has to come before the first read of standard input and the first write, as it changes how
  // both streams treat line ends. Named files get the same treatment from the "rb" below.
  describe::useBinaryStandardStreams();
  // One summary takes in all the files, so a code found in two of them ends up as a single entry
  // with the counts added.
  describe::LogSummary summary;
  for (const std::string& path : request.files) {
    Problem problem;
    if (path == "-") {
      // Standard input is not opened here and so is not closed either. The null Output means that
      // add has nothing to flush and no output state to watch while it reads.
      problem = summary.add(stdin, "standard input", nullptr);
    } else {
      std::FILE* const file = std::fopen(path.c_str(), "rb");
      const std::string name = "log file " + describe::quote(path);
      if (file == nullptr) return "cannot open " + name + ": " + std::strerror(errno);
      problem = summary.add(file, name, nullptr);
      // Closed before the problem is looked at, so the early return below does not leave the file
      // open.
      std::fclose(file);
    }
    // The first input that fails ends the run. What was counted so far goes away with summary, and
    // since write has not been called, standard output has received nothing.
    if (!problem.empty()) return problem;
  }
  summary.write(request.json, out);
  return Problem();
}

Problem annotateLog(const Request& request, Output& out) {
  // The log's bytes are written as they are, its line ends included.
  describe::useBinaryStandardStreams();
  // The describe:: prefix picks the five-argument function that does the work; this one of the
  // same name only opens and closes the input. The name passed along serves for messages, and
  // standard input gets a readable one in place of "-".
  if (request.file == "-") {
    return describe::annotateLog(stdin, "standard input", request.errorsOnly, request.json, out);
  }
  std::FILE* const file = std::fopen(request.file.c_str(), "rb");
  const std::string name = "log file " + describe::quote(request.file);
  if (file == nullptr) return "cannot open " + name + ": " + std::strerror(errno);
  // The result is held in a variable so that the file can be closed whether or not the annotation
  // succeeded.
  const Problem problem = describe::annotateLog(file, name, request.errorsOnly, request.json, out);
  std::fclose(file);
  return problem;
}

// Two steps are needed because # does not expand its argument. With a version macro defined as 2,
// ERRORLOG_DESCRIBE_TEXT alone would give the macro's name in quotes; going through
// ERRORLOG_DESCRIBE_NUMBER expands it first and gives "2".
#define ERRORLOG_DESCRIBE_TEXT(x) #x
#define ERRORLOG_DESCRIBE_NUMBER(x) ERRORLOG_DESCRIBE_TEXT(x)

// The library's version as the header it was built with gives it.
void printVersion(Output& out) {
  // The pieces are string literals that the compiler joins, which works only while each version
  // macro expands to a plain token such as a number. With 1, 2 and 3 the line ends in "(errorlog)
  // 1.2.3".
  out.write(
      std::string(kProgram) +
      " (errorlog) " ERRORLOG_DESCRIBE_NUMBER(ERRORLOG_VERSION_MAJOR) "." ERRORLOG_DESCRIBE_NUMBER(
          ERRORLOG_VERSION_MINOR) "." ERRORLOG_DESCRIBE_NUMBER(ERRORLOG_VERSION_PATCH) "\n");
  // An empty source is how a build without the standard's texts shows itself:
  // standard_texts_none.cpp returns an empty string here, while the other two variants name the
  // library.
  const std::string source = describe::standardTextsSource();
  out.write("standard ASC/ASCQ texts: " +
            (source.empty() ? std::string("none (built without libsgutils2)") : source) + "\n");
}

// The usage with this platform's keys for the end of typed input, and
// where its manual is.
std::string usage() {
  // Works on a copy, as kUsage is constant. The replacement may be longer or shorter than the word
  // it replaces, since the string grows or shrinks to fit. If the word is not found, the text is
  // used as it is.
  std::string text = kUsage;
  constexpr std::string_view kKeys = "Ctrl-D";
  const std::size_t keys = text.find(kKeys);
  if (keys != std::string::npos) text.replace(keys, kKeys.size(), describe::endOfInputKeys());
  return text + "\nThe manual: " + describe::manualPlace() + "\n";
}

// Writes straight to stderr, not through Output, so a message still gets out when standard output
// has failed. The parameter hides the function usage() inside this body.
void report(const std::string& problem, bool usage) {
  std::fprintf(stderr, "%s: %s\n", kProgram, problem.c_str());
  if (usage) std::fprintf(stderr, "Try '%s --help'.\n", kProgram);
}

}  // namespace

int main(int argc, char** argv) {
  // parseArguments fills this in, and every mode below reads its settings from it. Nothing has
  // been written when parsing fails, which keeps the promise that bad arguments leave standard
  // output empty.
  Request request;
  const Problem usageProblem =
      describe::parseArguments(std::vector<std::string>(argv + 1, argv + argc), &request);
  if (!usageProblem.empty()) {
    report(usageProblem, true);
    return kExitBadInput;
  }

  // Has to come before anything is written. The readerGone() branch at the end relies on a write
  // to a closed pipe coming back as a failure; on POSIX systems the default is a signal that ends
  // the process.
  describe::failWritesToBrokenPipes();
  Output out(stdout, "standard output");
  // Stays empty for help, version, list and search, whose calls return no Problem. The modes that
  // read input set it, and it is reported only after the output has been finished.
  Problem problem;
  int status = kExitDone;
  switch (request.mode) {
    case Mode::kHelp: out.write(usage()); break;
    case Mode::kVersion: printVersion(out); break;
    case Mode::kCodes:
      // Without this test the tool would sit waiting at a terminal with no sign of why. When
      // standard input is a pipe or a file, the empty operand list goes on to describeCodes.
      // Nothing has been written yet, so returning without finish() loses nothing.
      if (request.operands.empty() && describe::standardInputIsTerminal()) {
        report("no status code given", true);
        return kExitBadInput;
      }
      problem = describe::describeCodes(request, out);
      break;
    case Mode::kSense: problem = describe::describeSense(request, out); break;
    case Mode::kLog: problem = annotateLog(request, out); break;
    case Mode::kSummary: problem = summarizeLogs(request, out); break;
    // The return value is ignored here; only a search turns the lack of entries into an exit
    // status.
    case Mode::kList: describe::listEntries("", false, out); break;
    case Mode::kSearch:
      if (!describe::listEntries(request.text, true, out)) {
        std::fprintf(stderr, "%s: no text of the catalogue or the standard contains %s\n", kProgram,
                     describe::quote(request.text).c_str());
        // Sets the status instead of returning, so that finish() still runs and a failed output
        // takes precedence over 3.
        status = kExitNotFound;
      }
      break;
  }
  // An output failure outranks bad input found after it: what was written
  // is incomplete either way, and the reader should know. A reader that
  // has gone wants nothing more, not even a message.
  if (!out.finish()) {
    // Comes before both kinds of report, so a reader that has gone gives status 0 even when
    // problem is set or a search found nothing. With `| head`, for example, the tool ends without
    // a message.
    if (out.readerGone()) return kExitDone;
    report(out.problem(), false);
    return kExitOutputFailed;
  }
  // Lines written before the bad input stay in the output, and finish() has already dealt with
  // them by the time the message appears.
  if (!problem.empty()) {
    report(problem, false);
    return kExitBadInput;
  }
  // Either kExitDone or, after a search without a match, kExitNotFound.
  return status;
}
