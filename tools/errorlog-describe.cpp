// errorlog-describe: the text of status codes as a log line shows them, for
// whoever reads a log. The usage text below is the tool's contract; the
// tests hold it to its output and exit status.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "errorlog.h"

namespace {

constexpr char kProgram[] = "errorlog-describe";

// Exit statuses.
constexpr int kExitDescribed = 0;
constexpr int kExitOutputFailed = 1;
constexpr int kExitBadInput = 2;

constexpr char kUsage[] =
    "Usage: errorlog-describe CODE...\n"
    "       errorlog-describe --sense STATUS [BYTE...]\n"
    "       errorlog-describe --help\n"
    "\n"
    "Prints the English text of errorlog status codes, as log lines show them\n"
    "after \"ERR ... - (0x<code>)\".\n"
    "\n"
    "  CODE      a 32-bit status code, hexadecimal with 0x (0x45845e02) or\n"
    "            decimal (1166302722). Hexadecimal always needs the 0x.\n"
    "  --sense   forms the firmware error code of a failed SCSI command and\n"
    "            describes it. STATUS is the completion status byte (0x02 or\n"
    "            2, at most 0xff); each BYTE argument holds sense data bytes\n"
    "            as pairs of hex digits, alone or run together, with or\n"
    "            without 0x (\"70 00 05\", \"700005\", \"0x70\"). The offsets\n"
    "            at the start of a pasted dump line (\"0000-000f:\") are\n"
    "            skipped. Fixed-format sense data gives the sense key from\n"
    "            byte 2 and ASC and ASCQ from bytes 12 and 13; descriptor\n"
    "            format (0x72, 0x73) from bytes 1, 2 and 3.\n"
    "  --help    prints this text.\n"
    "\n"
    "Output, one line for each code, the code in lower-case hexadecimal:\n"
    "  0x107 buffer is too small\n"
    "A firmware error code (top four bits 0100) gets a second line, indented\n"
    "by four spaces, with its four fields:\n"
    "  0x45845e02 invalid RAID level\n"
    "      completion status: 0x02 sense key: 0x5 asc: 0x84 ascq: 0x5E\n"
    "\n"
    "Exit status: 0 when every code was described; 2 for bad input, with a\n"
    "message on standard error and nothing on standard output; 1 when\n"
    "standard output could not be written.\n";

// Why an input was rejected, as the user is told; empty for none.
using Problem = std::string;

Problem quoted(const char* what, const std::string& text, const char* why) {
  return std::string(what) + " '" + text + "' " + why;
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool hasHexPrefix(const std::string& text) {
  return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// Reads hexadecimal with 0x or decimal, nothing else: no sign, no spaces,
// no octal. Fails when the value exceeds max.
Problem parseNumber(const std::string& text, std::uint32_t max, const char* what,
                    const char* range, std::uint32_t* value) {
  const bool hex = hasHexPrefix(text);
  const std::size_t first = hex ? 2 : 0;
  const std::uint64_t base = hex ? 16 : 10;
  if (text.size() == first) {
    return quoted(what, text, "is not a number: expected hexadecimal with 0x or decimal");
  }
  std::uint64_t result = 0;
  bool tooLarge = false;
  for (std::size_t i = first; i < text.size(); ++i) {
    const int digit = hexDigitValue(text[i]);
    if (digit < 0 || static_cast<std::uint64_t>(digit) >= base) {
      const bool looksHex = !hex && digit >= 10;
      return quoted(what, text,
                    looksHex ? "is not a number: hexadecimal needs 0x, as in 0x45845e02"
                             : "is not a number: expected hexadecimal with 0x or decimal");
    }
    // Keeps reading after an overflow so that a later bad digit is still
    // reported as such.
    result = result * base + static_cast<std::uint64_t>(digit);
    if (result > max) {
      tooLarge = true;
      result = max;
    }
  }
  if (tooLarge) return quoted(what, text, range);
  *value = static_cast<std::uint32_t>(result);
  return Problem();
}

// A dump line of the log starts with "oooo-eeee:", the offsets of its bytes.
bool isDumpOffsets(const std::string& token) {
  const std::size_t dash = token.find('-');
  if (dash == std::string::npos || dash == 0 || token.size() < dash + 3 ||
      token.back() != ':') {
    return false;
  }
  for (std::size_t i = 0; i + 1 < token.size(); ++i) {
    if (i != dash && hexDigitValue(token[i]) < 0) return false;
  }
  return true;
}

std::vector<std::string> splitOnSpaces(const std::string& text) {
  std::vector<std::string> tokens;
  std::string token;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token += c;
    }
  }
  if (!token.empty()) tokens.push_back(token);
  return tokens;
}

Problem parseSenseBytes(const std::vector<std::string>& args, std::vector<std::uint8_t>* bytes) {
  for (const std::string& arg : args) {
    for (const std::string& token : splitOnSpaces(arg)) {
      if (isDumpOffsets(token)) continue;
      const std::size_t first = hasHexPrefix(token) ? 2 : 0;
      const std::size_t digits = token.size() - first;
      if (digits == 0) return quoted("sense byte", token, "has no hex digits");
      for (std::size_t i = first; i < token.size(); ++i) {
        if (hexDigitValue(token[i]) < 0) {
          return quoted("sense byte", token, "is not hexadecimal");
        }
      }
      if (digits % 2 != 0) {
        return quoted("sense byte", token,
                      "has an odd number of hex digits: each byte is two digits, as in 05");
      }
      for (std::size_t i = first; i < token.size(); i += 2) {
        bytes->push_back(
            static_cast<std::uint8_t>(hexDigitValue(token[i]) * 16 + hexDigitValue(token[i + 1])));
      }
    }
  }
  return Problem();
}

Problem parseCode(const std::string& text, StatusCode* code) {
  return parseNumber(text, 0xFFFFFFFFu, "status code",
                     "is out of range: a status code has 32 bits (at most 0xffffffff)", code);
}

// The codes the arguments ask for, in order; a problem stops at the first bad
// input, before anything is printed.
Problem codesFromArguments(const std::vector<std::string>& args, std::vector<StatusCode>* codes) {
  if (args.empty()) return "no status code given";
  if (args[0] == "--sense") {
    if (args.size() < 2) return "--sense needs a completion STATUS, as in --sense 0x02 70 00 05";
    std::uint32_t status = 0;
    Problem problem = parseNumber(args[1], 0xFFu, "completion status",
                                  "is out of range: a completion status has 8 bits (at most 0xff)",
                                  &status);
    if (!problem.empty()) return problem;
    std::vector<std::uint8_t> sense;
    problem = parseSenseBytes(std::vector<std::string>(args.begin() + 2, args.end()), &sense);
    if (!problem.empty()) return problem;
    codes->push_back(formVESKErrorCode(static_cast<std::uint8_t>(status),
                                       sense.empty() ? nullptr : sense.data(),
                                       static_cast<std::uint32_t>(sense.size())));
    return Problem();
  }
  for (const std::string& arg : args) {
    if (arg == "--sense") {
      return "--sense comes first and takes all the arguments after it";
    }
    if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
      return quoted("option", arg, "is unknown");
    }
    StatusCode code = 0;
    const Problem problem = parseCode(arg, &code);
    if (!problem.empty()) return problem;
    codes->push_back(code);
  }
  return Problem();
}

void describe(StatusCode code) {
  std::printf("0x%lx %s\n", static_cast<unsigned long>(code), getErrorDescription(code));
  if (isVESKErrorCode(code)) {
    char fields[60];
    if (getVESKErrorDescription(code, fields, sizeof fields) == 0) {
      std::printf("    %s\n", fields);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kExitDescribed
                                                               : kExitOutputFailed;
    }
  }

  std::vector<StatusCode> codes;
  const Problem problem = codesFromArguments(args, &codes);
  if (!problem.empty()) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgram, problem.c_str(), kProgram);
    return kExitBadInput;
  }

  for (StatusCode code : codes) describe(code);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", kProgram,
                 std::strerror(errno));
    return kExitOutputFailed;
  }
  return kExitDescribed;
}
