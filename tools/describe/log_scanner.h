// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Reads a log as errorlog writes it (docs/log-format.md), or a host file of
// the collector (docs/collecting.md), line by line into messages, the
// lines between them, and the sense data of data messages; what --log and
// --summary make of them is theirs.
#ifndef ERRORLOG_DESCRIBE_LOG_SCANNER_H
#define ERRORLOG_DESCRIBE_LOG_SCANNER_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "errorlog.h"

namespace describe {

// A message line: "MM/DD/YYYY HH:MM:SS [name:pid:tid] text", its trailing
// CRs already taken off.
struct MessageLine {
  bool error;               // "ERR " began the text (an error or system error line)
  std::string_view text;    // after "ERR " for an error line
  std::string_view writer;  // "name:pid:tid", the bracket's content
  std::string_view name;
};
bool parseMessageLine(std::string_view line, MessageLine* message);

// A dump line: "oooo-eeee: xx xx ...".
bool isDumpLine(std::string_view line);

// The header line of a data message: its text ends in " (DATA length <n>)";
// *length (when given) receives n, or the largest size_t when n is larger.
bool isDataHeader(std::string_view text, std::size_t* length = nullptr);

// Where a line comes from: the host, its address and the log file of a
// record; all empty for a line of a raw log.
struct LineSource {
  bool record = false;
  std::string host;
  std::string from;
  std::string file;
  std::string offset;  // as the record writes it (a number)
};

// A message line together with its continuation lines: the lines after it
// that start with a tab, as the library writes every line of a message
// after its first.
struct LogMessage {
  unsigned long number = 0;  // of its first line in the input, from 1
  std::string held;          // its lines as the input holds them, line ends included
  bool endsLine = true;      // its last line had a line end ('\n')
  std::string lineEnd;       // "\r\n" or "\n", as its first line ends
  std::string shown;         // its lines without line ends, joined by '\n'
  LineSource source;
  std::string writer;  // "name:pid:tid"
  std::string name;
  std::string stamp;   // "MM/DD/YYYY HH:MM:SS"
  bool error = false;  // "ERR " began its text
  std::string text;    // after "ERR " for an error; its lines joined by '\n'
  // Of an error line: the status code and the text logged after it.
  bool hasCode = false;
  StatusCode code = 0;
  std::string loggedText;
  // Of a system error line: the error number and its text, as logged.
  bool systemError = false;
  std::string syserr;
  std::string syserrText;
  bool dataHeader = false;
};

// The bytes of a data message that read as sense data, with the error line
// they belong to: the firmware error code of its writer's error line right
// before it, or none (unattached).
struct LogSense {
  unsigned long headerNumber = 0;
  std::string header;  // the header's lines, as LogMessage::shown
  LineSource source;
  std::string writer;
  bool attached = false;
  StatusCode code = 0;  // of the error line, when attached
  std::vector<std::uint8_t> bytes;
  std::string lineEnd;   // of its last dump line
  bool endsLine = true;  // that line had a line end ('\n')
};

class LogScanner {
 public:
  // message: a message is complete; its lines have not been passed on.
  // line: a line (or piece of an overlong one) that is no message's;
  //   keep says whether it belongs to an error or data message (a dump
  //   line, a line after such a message) or to another (false).
  // sense: the last dump line of a data message of sense data was passed.
  struct Handlers {
    std::function<void(const LogMessage&)> message;
    std::function<void(std::string_view bytes, bool endsLine, bool keep)> line;
    std::function<void(const LogSense&)> sense;
  };
  explicit LogScanner(Handlers handlers);
  ~LogScanner();

  // A piece of LineReader.
  void piece(std::string_view bytes, bool startsLine, bool endsLine);
  // The input has nothing more at the moment, or has ended: a message held
  // for its continuation lines is complete.
  void finishMessage();

 private:
  struct Collection;
  struct Pending {
    StatusCode code;
    unsigned long number;
  };
  void startMessage(std::string_view bytes, bool endsLine, std::string_view text,
                    const LineSource& source, std::string_view shown);
  void dumpLine(std::string_view text, const std::string& stream, const std::string& lineEnd,
                bool endsLine);
  void arm(const std::string& key, StatusCode code);

  Handlers handlers_;
  std::unique_ptr<LogMessage> message_;
  std::string messageStream_;
  unsigned long number_ = 0;
  // Lines before the first message are kept: nothing tells what they are.
  bool lastKept_ = true;
  bool pieceKept_ = true;
  // The firmware error code of each writer whose last message was an
  // error line with one, by stream and writer.
  std::map<std::string, Pending> armed_;
  // The data message of sense data being read, by stream.
  std::map<std::string, Collection> collections_;
};

// The code of an error line's text, "<message> - (0x<code>) <description>",
// and the description as logged.
bool codeOfErrorText(std::string_view text, StatusCode* code, std::string_view* logged = nullptr);

}  // namespace describe

#endif  // ERRORLOG_DESCRIBE_LOG_SCANNER_H
