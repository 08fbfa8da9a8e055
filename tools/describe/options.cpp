// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
#include "options.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace describe {
namespace {

// The options that take a value, given as the next argument or after '='.
constexpr std::array<std::string_view, 6> kWithValue = {"--sense",  "--log",  "--summary",
                                                        "--search", "--file", "--binary"};

// Compares the whole argument, so "--sense=2" does not match. splitValues therefore cuts the name
// off at '=' before asking.
bool takesValue(const std::string& arg) {
  return std::find(kWithValue.begin(), kWithValue.end(), arg) != kWithValue.end();
}

// A lone "-" or "--" is too short to count, and so is a single-dash argument such as "-x". They
// all pass as operands, which lets "-" stand for standard input.
bool isOption(const std::string& arg) { return arg.size() > 2 && arg.compare(0, 2, "--") == 0; }

// An option that must stand first, met later on.
Problem misplaced(const std::string& option) {
  return option + " comes first and takes all the arguments after it";
}

// "--sense=2" as "--sense" "2".
std::vector<std::string> splitValues(const std::vector<std::string>& args) {
  // Only the first '=' divides, so "--search=a=b" becomes "--search" and "a=b". An argument whose
  // name takes no value, such as "--json=1", stays whole.
  std::vector<std::string> split;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::size_t equals = args[i].find('=');
    if (isOption(args[i]) && equals != std::string::npos && takesValue(args[i].substr(0, equals))) {
      split.push_back(args[i].substr(0, equals));
      split.push_back(args[i].substr(equals + 1));
      continue;
    }
    split.push_back(args[i]);
    // The value is copied along with its option and not examined itself, so in "--search --log=x"
    // the text searched for remains "--log=x".
    if (takesValue(args[i]) && i + 1 < args.size()) split.push_back(args[++i]);
  }
  return split;
}

Problem parseSense(const std::vector<std::string>& args, Request* request) {
  // args[0] is "--sense" itself and args[1] the status, kept as text here. The bytes or their
  // source start at args[2].
  if (args.size() < 2) return "--sense needs a completion STATUS, as in --sense 0x02 70 00 05";
  request->mode = Mode::kSense;
  request->status = args[1];
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--file" || args[i] == "--binary") {
      if (i + 1 >= args.size()) return args[i] + " needs a FILE, or - for standard input";
      // The reference picks the field to fill, so both options share the check for a second FILE.
      // They are counted separately: one of each gets past this point and is refused by the count
      // of sources below.
      std::string& file = args[i] == "--file" ? request->senseFile : request->binaryFile;
      if (!file.empty()) return args[i] + " takes one FILE";
      file = args[++i];
      continue;
    }
    if (isOption(args[i])) return "option '" + args[i] + "' does not go with --sense";
    request->operands.push_back(args[i]);
  }
  // Operands count as one source however many there are: "70 00 05" with "--file x" gives 1 + 0 +
  // 1 = 2 and is refused. No source at all is accepted here.
  const int sources = (request->senseFile.empty() ? 0 : 1) + (request->binaryFile.empty() ? 0 : 1) +
                      (request->operands.empty() ? 0 : 1);
  if (sources > 1) return "--sense takes its bytes one way: BYTES, -, --file FILE or --binary FILE";
  return Problem();
}

Problem parseLog(const std::vector<std::string>& args, Request* request) {
  request->mode = Mode::kLog;
  // Starts at 0, unlike the other parsers, because "--errors" may stand before "--log" and either
  // one leads here.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--errors") {
      request->errorsOnly = true;
    } else if (args[i] == "--log" && request->file.empty() && i + 1 < args.size()) {
      // A "--log" that fails this condition either repeats the option or is the last argument. The
      // next branch tells the two apart by whether file is already set.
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

Problem parseSummary(const std::vector<std::string>& args, Request* request) {
  request->mode = Mode::kSummary;
  bool readInput = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-") {
      // Standard input cannot be read a second time, whereas the same named file may be listed
      // twice.
      if (readInput) return "- (standard input) can be given once";
      readInput = true;
    } else if (isOption(args[i])) {
      return "--summary takes FILEs, not '" + args[i] + "'";
    }
    request->files.push_back(args[i]);
  }
  if (request->files.empty()) return "--summary needs a FILE, or - for standard input";
  return Problem();
}

}  // namespace

// An empty Problem means success. After a problem the request may be partly filled, since the
// parsers set the mode before they check the rest.
Problem parseArguments(std::vector<std::string> given, Request* request) {
  std::vector<std::string> args;
  // --help and --version win wherever they stand, except as the value of
  // an option; --json goes with any mode that describes.
  const std::vector<std::string> split = splitValues(given);
  for (std::size_t i = 0; i < split.size(); ++i) {
    // Looks at the argument before, so "--search --help" searches for "--help" instead of showing
    // the help.
    const bool value = i > 0 && takesValue(split[i - 1]);
    if (!value && (split[i] == "--help" || split[i] == "-h")) {
      request->mode = Mode::kHelp;
      return Problem();
    }
    // Does not return, so that a later "--help" still wins. The option also lands in args, which
    // is never read in this mode.
    if (!value && split[i] == "--version") request->mode = Mode::kVersion;
    if (!value && split[i] == "--json") {
      // Left out of args, so "--json --log f" still has "--log" first when the mode is chosen.
      request->json = true;
      continue;
    }
    args.push_back(split[i]);
  }
  if (request->mode == Mode::kVersion) return Problem();
  // Reached with no arguments or with "--json" alone; the mode stays as the caller passed it in.
  if (args.empty()) return Problem();

  const std::string& first = args[0];
  Problem problem;
  if (first == "--sense") {
    problem = parseSense(args, request);
  } else if (first == "--log" || first == "--errors") {
    problem = parseLog(args, request);
  } else if (first == "--summary") {
    problem = parseSummary(args, request);
  } else if (first == "--list") {
    if (args.size() > 1) return "--list takes no other argument";
    request->mode = Mode::kList;
  } else if (first == "--search") {
    if (args.size() < 2 || args[1].empty())
      return "--search needs a TEXT, as in --search 'raid level'";
    if (args.size() > 2) return "--search takes one TEXT: quote a text with spaces";
    request->mode = Mode::kSearch;
    request->text = args[1];
  } else {
    // Every argument is checked, so "--list" after a code is reported as misplaced and not as
    // unknown.
    for (const std::string& arg : args) {
      if (arg == "--sense" || arg == "--log" || arg == "--summary" || arg == "--list" ||
          arg == "--search") {
        return misplaced(arg);
      }
      if (isOption(arg)) return "option " + quote(arg) + " is unknown";
    }
    request->mode = Mode::kCodes;
    request->operands = args;
  }
  // Checked last because "--json" may come before the option that sets the mode. A problem already
  // found is reported first.
  if (problem.empty() && request->json &&
      (request->mode == Mode::kList || request->mode == Mode::kSearch)) {
    return "--json goes with codes, --sense, --log and --summary";
  }
  return problem;
}

}  // namespace describe
