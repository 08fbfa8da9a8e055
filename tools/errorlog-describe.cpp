// errorlog-describe: the support engineer's tool. It describes status codes
// as log lines show them, with the standard SCSI meaning of a firmware
// error code beside the catalogue's text; forms the code of pasted sense
// data; annotates log files; lists and searches the catalogue. The usage
// text below is its contract; the tests hold it to its output and exit
// status.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "describe/codes.h"
#include "describe/io.h"
#include "describe/log.h"
#include "describe/sense.h"
#include "describe/standard_texts.h"
#include "errorlog.h"
#include "status_tables.h"

namespace {

using describe::Output;
using describe::Problem;

constexpr char kProgram[] = "errorlog-describe";

// Exit statuses.
constexpr int kExitDone = 0;
constexpr int kExitOutputFailed = 1;
constexpr int kExitBadInput = 2;

constexpr char kUsage[] =
    "Usage: errorlog-describe [CODE...|-]\n"
    "       errorlog-describe --sense STATUS [BYTES...|-]\n"
    "       errorlog-describe --log FILE|- [--errors]\n"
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
    "              zero needs its base: write 0x0402, or 402 for decimal.\n"
    "  -           reads the codes from standard input, any number a line;\n"
    "              so does no CODE at all when standard input is not a\n"
    "              terminal.\n"
    "  --sense     forms the firmware error code of a failed SCSI command from\n"
    "              its completion STATUS (0x02 or 2) and sense data, and\n"
    "              describes it. BYTES are pairs of hex digits, alone or run\n"
    "              together, with or without 0x, separated by spaces, tabs,\n"
    "              commas or colons; the dump lines of a log, xxd lines and\n"
    "              hexdump -C lines are read with their offsets and text\n"
    "              columns skipped. Each argument is a line: quote a pasted\n"
    "              line, or give - and paste the lines on standard input.\n"
    "  --log       copies the log FILE (- for standard input) unchanged, and\n"
    "              after each error line with a firmware error code writes\n"
    "              its meaning, indented by four spaces.\n"
    "  --errors    keeps only the error lines and the data messages with\n"
    "              their dump lines.\n"
    "  --list      prints the status code table and the firmware message\n"
    "              table in table order, one entry a line, tab-separated:\n"
    "                status    0x107   buffer is too small\n"
    "                firmware  0x84    0x5e    invalid RAID level\n"
    "  --search    prints the entries whose text contains TEXT, in any case.\n"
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
    "Exit status: 0 when done; 2 for bad input, with a message on standard\n"
    "error that names it (and, for codes and sense data, nothing on standard\n"
    "output); 1 when standard output could not be written.\n";

enum class Mode { kCodes, kSense, kLog, kList, kSearch, kVersion, kHelp };

struct Request {
  Mode mode = Mode::kCodes;
  std::vector<std::string> operands;  // codes, or sense bytes
  std::string status;                 // of --sense
  std::string file;                   // of --log
  bool errorsOnly = false;
  std::string text;                   // of --search
};

bool isOption(const std::string& arg) { return arg.size() > 2 && arg.compare(0, 2, "--") == 0; }

// An option that must stand first, met later on.
Problem misplaced(const std::string& option) {
  return option + " comes first and takes all the arguments after it";
}

Problem parseArguments(const std::vector<std::string>& args, Request* request) {
  // --help and --version win wherever they stand, except as the value of
  // an option.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--log" || args[i] == "--search") {
      ++i;
    } else if (args[i] == "--help" || args[i] == "-h") {
      request->mode = Mode::kHelp;
      return Problem();
    } else if (args[i] == "--version") {
      request->mode = Mode::kVersion;
    }
  }
  if (request->mode == Mode::kVersion) return Problem();
  if (args.empty()) return Problem();

  const std::string& first = args[0];
  if (first == "--sense") {
    if (args.size() < 2) return "--sense needs a completion STATUS, as in --sense 0x02 70 00 05";
    request->mode = Mode::kSense;
    request->status = args[1];
    request->operands.assign(args.begin() + 2, args.end());
    return Problem();
  }
  if (first == "--log" || first == "--errors") {
    request->mode = Mode::kLog;
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (args[i] == "--errors") {
        request->errorsOnly = true;
      } else if (args[i] == "--log" && request->file.empty() && i + 1 < args.size()) {
        request->file = args[++i];
      } else if (args[i] == "--log") {
        return request->file.empty() ? "--log needs a FILE, or - for standard input"
                                     : "--log takes one FILE";
      } else {
        return "--log takes one FILE and --errors, not '" + args[i] + "'";
      }
    }
    if (request->file.empty()) return "--errors goes with --log FILE";
    return Problem();
  }
  if (first == "--list") {
    if (args.size() > 1) return "--list takes no other argument";
    request->mode = Mode::kList;
    return Problem();
  }
  if (first == "--search") {
    if (args.size() < 2 || args[1].empty()) return "--search needs a TEXT, as in --search 'raid level'";
    if (args.size() > 2) return "--search takes one TEXT: quote a text with spaces";
    request->mode = Mode::kSearch;
    request->text = args[1];
    return Problem();
  }
  for (const std::string& arg : args) {
    if (arg == "--sense" || arg == "--log" || arg == "--list" || arg == "--search") {
      return misplaced(arg);
    }
    if (isOption(arg)) return "option '" + arg + "' is unknown";
  }
  request->mode = Mode::kCodes;
  request->operands = args;
  return Problem();
}

// Reads standard input line by line into addLine(line, lineNumber); a
// problem is prefixed with where it was found.
template <typename AddLine>
Problem readStandardInput(AddLine addLine) {
  describe::LineReader reader(stdin);
  describe::LineReader::Piece piece{};
  unsigned long lineNumber = 0;
  while (reader.next(&piece)) {
    ++lineNumber;
    const std::string where = "standard input, line " + std::to_string(lineNumber) + ": ";
    if (!piece.endsLine && piece.bytes.size() == describe::LineReader::kMaxPiece) {
      return where + "longer than " + std::to_string(describe::LineReader::kMaxPiece) + " bytes";
    }
    const Problem problem = addLine(describe::withoutTrailingCr(piece.bytes));
    if (!problem.empty()) return where + problem;
  }
  if (reader.error() != 0) {
    return std::string("cannot read standard input: ") + std::strerror(reader.error());
  }
  return Problem();
}

// The codes of a line of standard input, separated by blanks.
Problem addCodesOfLine(std::string_view line, std::vector<StatusCode>* codes) {
  return describe::forEachToken(line, " \t", [codes](std::string_view token) {
    StatusCode code = 0;
    Problem problem = describe::parseCode(token, &code);
    if (problem.empty()) codes->push_back(code);
    return problem;
  });
}

// Every code is read before any is described, so that bad input leaves
// nothing half-described on standard output.
Problem describeCodes(const std::vector<std::string>& operands, Output& out) {
  std::vector<StatusCode> codes;
  bool readInput = false;
  const auto readCodes = [&codes](std::string_view line) { return addCodesOfLine(line, &codes); };
  if (operands.empty()) {
    Problem problem = readStandardInput(readCodes);
    if (!problem.empty()) return problem;
  }
  for (const std::string& operand : operands) {
    if (operand == "-") {
      if (readInput) return "- (standard input) can be given once";
      readInput = true;
      Problem problem = readStandardInput(readCodes);
      if (!problem.empty()) return problem;
      continue;
    }
    StatusCode code = 0;
    const Problem problem = describe::parseCode(operand, &code);
    if (!problem.empty()) return problem;
    codes.push_back(code);
  }
  for (StatusCode code : codes) out.write(describe::describeCode(code, "\n"));
  return Problem();
}

Problem describeSense(const Request& request, Output& out) {
  std::uint8_t status = 0;
  Problem problem = describe::parseStatusByte(request.status, &status);
  if (!problem.empty()) return problem;
  describe::SenseParser parser;
  bool readInput = false;
  for (const std::string& operand : request.operands) {
    if (operand == "-") {
      if (readInput) return "- (standard input) can be given once";
      readInput = true;
      problem = readStandardInput(
          [&parser](std::string_view line) { return parser.addLine(line, false); });
    } else {
      // An argument may hold several lines, as pasted.
      std::string_view lines = operand;
      while (problem.empty()) {
        const std::size_t newline = lines.find('\n');
        problem = parser.addLine(lines.substr(0, newline), true);
        if (newline == std::string_view::npos) break;
        lines.remove_prefix(newline + 1);
      }
    }
    if (!problem.empty()) return problem;
  }
  problem = parser.finish();
  if (!problem.empty()) return problem;
  const std::vector<std::uint8_t>& sense = parser.bytes();
  const StatusCode code = formVESKErrorCode(status, sense.empty() ? nullptr : sense.data(),
                                            static_cast<std::uint32_t>(sense.size()));
  out.write(describe::describeCode(code, "\n"));
  return Problem();
}

Problem annotateLog(const Request& request, Output& out) {
  // The log's bytes are written as they are, its line ends included.
  describe::useBinaryStandardStreams();
  if (request.file == "-") return describe::annotateLog(stdin, "standard input", request.errorsOnly, out);
  std::FILE* const file = std::fopen(request.file.c_str(), "rb");
  const std::string name = "log file '" + request.file + "'";
  if (file == nullptr) return "cannot open " + name + ": " + std::strerror(errno);
  const Problem problem = describe::annotateLog(file, name, request.errorsOnly, out);
  std::fclose(file);
  return problem;
}

char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool containsIgnoringCase(std::string_view text, std::string_view wanted) {
  if (wanted.size() > text.size()) return false;
  for (std::size_t start = 0; start + wanted.size() <= text.size(); ++start) {
    std::size_t i = 0;
    while (i < wanted.size() && lowerCase(text[start + i]) == lowerCase(wanted[i])) ++i;
    if (i == wanted.size()) return true;
  }
  return false;
}

// The entries of both tables whose text contains wanted (every entry when
// it is empty), one a line; false when there was none.
bool listCatalogue(std::string_view wanted, Output& out) {
  bool found = false;
  for (const errorlog::StatusCodeEntry& entry : errorlog::kStatusCodes) {
    if (!containsIgnoringCase(entry.text, wanted)) continue;
    found = true;
    out.write("status\t" + describe::hex(entry.code) + "\t" + entry.text + "\n");
  }
  for (const errorlog::FirmwareMessageEntry& entry : errorlog::kFirmwareMessages) {
    if (!containsIgnoringCase(entry.text, wanted)) continue;
    found = true;
    out.write("firmware\t" + describe::hex(entry.asc, 2) + "\t" + describe::hex(entry.ascq, 2) +
              "\t" + entry.text + "\n");
  }
  return found;
}

#define ERRORLOG_DESCRIBE_TEXT(x) #x
#define ERRORLOG_DESCRIBE_NUMBER(x) ERRORLOG_DESCRIBE_TEXT(x)

// The library's version as the header it was built with gives it.
void printVersion(Output& out) {
  out.write(std::string(kProgram) + " (errorlog) " ERRORLOG_DESCRIBE_NUMBER(ERRORLOG_VERSION_MAJOR) "." ERRORLOG_DESCRIBE_NUMBER(ERRORLOG_VERSION_MINOR) "." ERRORLOG_DESCRIBE_NUMBER(ERRORLOG_VERSION_PATCH) "\n");
  const std::string source = describe::standardTextsSource();
  out.write("standard ASC/ASCQ texts: " +
            (source.empty() ? std::string("none (built without libsgutils2)") : source) + "\n");
}

void report(const std::string& problem, bool usage) {
  std::fprintf(stderr, "%s: %s\n", kProgram, problem.c_str());
  if (usage) std::fprintf(stderr, "Try '%s --help'.\n", kProgram);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  Request request;
  const Problem usageProblem = parseArguments(args, &request);
  if (!usageProblem.empty()) {
    report(usageProblem, true);
    return kExitBadInput;
  }

  describe::failWritesToBrokenPipes();
  Output out(stdout, "standard output");
  Problem problem;
  switch (request.mode) {
    case Mode::kHelp: out.write(kUsage); break;
    case Mode::kVersion: printVersion(out); break;
    case Mode::kCodes:
      if (request.operands.empty() && describe::standardInputIsTerminal()) {
        report("no status code given", true);
        return kExitBadInput;
      }
      problem = describeCodes(request.operands, out);
      break;
    case Mode::kSense: problem = describeSense(request, out); break;
    case Mode::kLog: problem = annotateLog(request, out); break;
    case Mode::kList: listCatalogue("", out); break;
    case Mode::kSearch:
      if (!listCatalogue(request.text, out)) {
        std::fprintf(stderr, "%s: no text of the catalogue contains '%s'\n", kProgram,
                     request.text.c_str());
      }
      break;
  }
  // An output failure outranks bad input found after it: what was written
  // is incomplete either way, and the reader should know.
  if (!out.finish()) {
    report(out.problem(), false);
    return kExitOutputFailed;
  }
  if (!problem.empty()) {
    report(problem, false);
    return kExitBadInput;
  }
  return kExitDone;
}
