// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// The cost of a log line, measured against its floor in the same run.
//
// The floor is what every file line costs at least, because the log file is
// opened and closed for each line: one open of the log file for appending, one write of the line
// and one close, here of a ready-made line of the very bytes the library
// writes. Each line case runs paired with its floor, blocks of each back to
// back on the same file, in repetitions interleaved at random with all other
// cases; the summary at the end gives each case's median ratio to the floor
// measured beside it, which holds on a noisy, shared machine where the
// absolute times do not. The console cases pair with a raw write(1) of the
// same bytes, the formatting case with snprintf of the same message.
//
//   errorlog_bench [--errorlog_dir=DIR] [Google Benchmark flags]
//
// DIR (default: the current folder) receives a scratch folder for the log
// files, removed at the end. Standard output is sent to /dev/null inside the
// program, so the console cases write where a console costs least; the
// report goes to the standard output the program was started with.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_cases.h"
#include "data_message.h"
#include "errorlog.h"
#include "handle.h"
#include "log_line.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- set-up

struct Setup {
  std::string dir;
  std::string libraryPath, libraryThreadsPath;
  ErrorHandler* fileHandle = nullptr;        // file only, level 3
  ErrorHandler* threadsHandle = nullptr;     // file only: one handle, one file, many threads
  ErrorHandler* consoleHandle = nullptr;     // console only
  ErrorHandler* formattingHandle = nullptr;  // no channel: only the line's text is built
  std::string line;                          // a line the library wrote, with its newline
  std::vector<std::string> pageBlocks;       // the appends of a page's data message
  std::size_t dataLinesPerCall = 0;
  int reportFd = -1;  // the standard output the program got
};
Setup setup;

std::string lastLineOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (content.empty()) return "";
  const std::size_t start = content.rfind('\n', content.size() - 2);
  return content.substr(start == std::string::npos ? 0 : start + 1);
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Whole lines cut into the library's blocks: as many as fit in one.
std::vector<std::string> blocksOf(const std::string& lines) {
  std::vector<std::string> blocks(1);
  for (std::size_t at = 0; at < lines.size();) {
    const std::size_t end = lines.find('\n', at);
    const std::size_t next = end == std::string::npos ? lines.size() : end + 1;
    if (blocks.back().size() + (next - at) > errorlog::LogBlock::kCapacity) blocks.emplace_back();
    blocks.back().append(lines, at, next - at);
    at = next;
  }
  return blocks;
}

std::size_t countLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n'));
}

ErrorHandler* makeHandle(bool console, const std::string* path) {
  ErrorHandlerConfig settings =
      benchcases::config(console, path != nullptr ? path->c_str() : nullptr);
  ErrorHandler* handle = nullptr;
  if (createErrorHandler(&handle, &settings) != 0) {
    std::fprintf(stderr, "errorlog_bench: cannot create a handle for %s\n",
                 path != nullptr ? path->c_str() : "the console");
    std::exit(2);
  }
  return handle;
}

// Empties a log file before a repetition, outside the timed loop, so that
// no case appends to a file grown by the cases before it.
void truncate(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd >= 0) ::close(fd);
}

// ---------------------------------------------------------------- cases

// Most cases run paired with their floor: each iteration times a block of
// the case and a block of the floor back to back, in alternating order, on
// the same file, so that both see the same machine from one millisecond to
// the next. The ratio of their sums is the case's ratio for that
// repetition; the summary takes the median over the repetitions.
using Clock = std::chrono::steady_clock;
constexpr int kBlock = 8;

template <class Case, class Floor>
void paired(benchmark::State& state, Case&& runCase, Floor&& runFloor, int block = kBlock) {
  double caseNs = 0, floorNs = 0;
  std::int64_t blocks = 0;
  bool floorFirst = state.thread_index() % 2 == 1;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < block; ++i) floorFirst ? runFloor() : runCase();
    const Clock::time_point t1 = Clock::now();
    for (int i = 0; i < block; ++i) floorFirst ? runCase() : runFloor();
    const Clock::time_point t2 = Clock::now();
    const double first = std::chrono::duration<double, std::nano>(t1 - t0).count();
    const double second = std::chrono::duration<double, std::nano>(t2 - t1).count();
    const double caseBlock = floorFirst ? second : first;
    caseNs += caseBlock;
    floorNs += floorFirst ? first : second;
    state.SetIterationTime(caseBlock / 1e9);
    floorFirst = !floorFirst;
    ++blocks;
  }
  const double calls = static_cast<double>(blocks) * block;
  using benchmark::Counter;
  state.counters["ratio"] = Counter(floorNs > 0 ? caseNs / floorNs : 0, Counter::kAvgThreads);
  state.counters["case_ns"] = Counter(calls > 0 ? caseNs / calls : 0, Counter::kAvgThreads);
  state.counters["floor_ns"] = Counter(calls > 0 ? floorNs / calls : 0, Counter::kAvgThreads);
}

// The floor: the ready-made line appended with open, write and close.
auto floorOn(const std::string& path) {
  return
      [file = path.c_str()] { benchcases::appendLine(file, setup.line.data(), setup.line.size()); };
}

void floorAgainstFloor(benchmark::State& state) {
  truncate(setup.libraryPath);
  paired(state, floorOn(setup.libraryPath), floorOn(setup.libraryPath));
}

void infoLine(benchmark::State& state) {
  truncate(setup.libraryPath);
  paired(
      state, [] { benchcases::logInfo(setup.fileHandle); }, floorOn(setup.libraryPath));
}

void heavyLine(benchmark::State& state) {
  truncate(setup.libraryPath);
  paired(
      state, [] { benchcases::logInfoHeavy(setup.fileHandle); }, floorOn(setup.libraryPath));
}

void errorLine(benchmark::State& state) {
  truncate(setup.libraryPath);
  paired(
      state, [] { benchcases::logError(setup.fileHandle); }, floorOn(setup.libraryPath));
}

// A data message writes its header and dump lines as one block (a page of
// data as two); its floor is one ready-made line, what a block must cost
// at least.
void dataMessage(benchmark::State& state) {
  truncate(setup.libraryPath);
  paired(
      state, [] { benchcases::logData(setup.fileHandle); }, floorOn(setup.libraryPath));
}

void dataPage(benchmark::State& state) {
  truncate(setup.libraryPath);
  paired(
      state, [] { benchcases::logDataPage(setup.fileHandle); }, floorOn(setup.libraryPath));
}

// What the page's two appends cost the system alone: its ready-made blocks
// appended with open, write and close, against one floor line.
void pageAppends(benchmark::State& state) {
  truncate(setup.libraryPath);
  paired(
      state,
      [file = setup.libraryPath.c_str()] {
        for (const std::string& block : setup.pageBlocks) {
          benchcases::appendLine(file, block.data(), block.size());
        }
      },
      floorOn(setup.libraryPath));
}

void snprintfWay(benchmark::State& state) {
  truncate(setup.libraryPath);
  paired(
      state, [] { benchcases::snprintfWay(setup.libraryPath.c_str()); },
      floorOn(setup.libraryPath));
}

void fopenWay(benchmark::State& state) {
  truncate(setup.libraryPath);
  paired(
      state, [] { benchcases::fopenWay(setup.libraryPath.c_str()); }, floorOn(setup.libraryPath));
}

// One handle and one file for all threads; each thread pairs its lines
// with floor lines on that same file.
void infoLineThreads(benchmark::State& state) {
  if (state.thread_index() == 0) truncate(setup.libraryThreadsPath);
  paired(
      state, [] { benchcases::logInfo(setup.threadsHandle); }, floorOn(setup.libraryThreadsPath));
}

// The console's floor: a raw write(1) of the same bytes.
void rawWrite() {
  benchmark::DoNotOptimize(::write(STDOUT_FILENO, setup.line.data(), setup.line.size()));
}

void consoleLine(benchmark::State& state) {
  paired(
      state, [] { benchcases::logInfo(setup.consoleHandle); }, rawWrite);
}

// The C library's stream on standard output, as the library uses it for a
// console line: one fwrite of the line, one fflush.
void consoleStdio(benchmark::State& state) {
  paired(
      state,
      [] {
        std::fwrite(setup.line.data(), 1, setup.line.size(), stdout);
        std::fflush(stdout);
      },
      rawWrite);
}

// The codes of every kind: listed status codes from the start, middle and
// end of the table, unlisted ones, pending ones, and firmware error codes
// found by ASCQ alone, by ASC and ASCQ, and not found.
constexpr StatusCode kDescriptionCodes[16] = {0x00000000, 0x00000402, 0x00001103,
                                              0x00002030, 0x0000FFFF, 0x12345678,
                                              0x80000000, 0x80001234, benchcases::kFirmwareCode,
                                              0x45000002, 0x40040102, 0x42250002,
                                              0x4FFFFF02, 0x40000000, 0x0000010C,
                                              0x00000001};

void errorDescription(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(getErrorDescription(kDescriptionCodes[i]));
    i = (i + 1) & 15;
  }
}

// The user-space part of a line alone: time stamp, name, ids and message,
// exactly as a logging call builds them, without output. Its cost per line
// must not grow with the number of threads doing it at once.
void formatMessage(errorlog::LogLine& line, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  line.appendMessage(0, format, args);
  va_end(args);
}

// Paired with the C library's formatting of the same message alone, no
// library at all and nothing shared: if the line's formatting took a lock
// or shared a cache line between threads, its ratio to that would grow with
// the threads; the machine's own slowing with more threads cancels out.
void formattingOnly(benchmark::State& state) {
  char text[256];
  paired(
      state,
      [] {
        errorlog::LogLine line(*setup.formattingHandle);
        formatMessage(line, ERRORLOG_BENCH_INFO_FORMAT, ERRORLOG_BENCH_INFO_ARGS);
        benchmark::DoNotOptimize(line.text());
        benchmark::ClobberMemory();
      },
      [&text] {
        benchmark::DoNotOptimize(
            std::snprintf(text, sizeof text, ERRORLOG_BENCH_INFO_FORMAT, ERRORLOG_BENCH_INFO_ARGS));
        benchmark::ClobberMemory();
      },
      64);
}

// For comparison: what the per-thread time stamp cache avoids. The C
// library takes a process-wide lock in every conversion to local time.
void localtimeEveryLine(benchmark::State& state) {
  std::time_t now = std::time(nullptr);
  for (auto _ : state) {
    std::tm local;
    benchmark::DoNotOptimize(::localtime_r(&now, &local));
    benchmark::ClobberMemory();
  }
}

void registerCases() {
  using benchmark::RegisterBenchmark;
  for (auto [name, function] :
       {std::pair{"floor/floor", &floorAgainstFloor}, std::pair{"logInfoMsg", &infoLine},
        std::pair{"logInfoMsg.heavy", &heavyLine}, std::pair{"logErrMsg", &errorLine},
        std::pair{"logDataMsg", &dataMessage}, std::pair{"logDataMsg.page", &dataPage},
        std::pair{"floor.page", &pageAppends}, std::pair{"snprintf+getpid", &snprintfWay},
        std::pair{"fopen+fprintf", &fopenWay}, std::pair{"console.logInfoMsg", &consoleLine},
        std::pair{"console.stdio", &consoleStdio}}) {
    RegisterBenchmark(name, function)->UseManualTime();
  }
  RegisterBenchmark("getErrorDescription", errorDescription);
  for (int threads : {1, 4, 8}) {
    RegisterBenchmark("logInfoMsg.threads", infoLineThreads)->Threads(threads)->UseManualTime();
    RegisterBenchmark("formatting.threads", formattingOnly)->Threads(threads)->UseManualTime();
  }
  for (int threads : {1, 8}) {
    RegisterBenchmark("localtime_r.threads", localtimeEveryLine)->Threads(threads)->UseRealTime();
  }
}

// ---------------------------------------------------------------- report

// An output stream on a file descriptor: the report goes to the standard
// output the program was started with, while descriptor 1 is /dev/null.
class FdBuffer : public std::streambuf {
 public:
  explicit FdBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
  ~FdBuffer() override { flush(); }

 protected:
  int overflow(int c) override {
    if (!flush()) return traits_type::eof();
    if (c != traits_type::eof()) {
      *pptr() = static_cast<char>(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return flush() ? 0 : -1; }

 private:
  bool flush() {
    const char* data = pbase();
    std::size_t left = static_cast<std::size_t>(pptr() - pbase());
    while (left > 0) {
      const ssize_t written = ::write(fd_, data, left);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      data += written;
      left -= static_cast<std::size_t>(written);
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return true;
  }
  int fd_;
  char buffer_[4096];
};

struct Samples {
  std::vector<double> realNs, cpuNs, ratio, caseNs, floorNs;
};

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Shows the aggregates as the console reporter does, and keeps every
// repetition's figures for the summary.
class Reporter : public benchmark::ConsoleReporter {
 public:
  Reporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> aggregates;
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate) {
        aggregates.push_back(run);
      } else if (!run.error_occurred) {
        const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
        Samples& samples = samples_[{run.run_name.function_name, run.threads}];
        samples.realNs.push_back(run.GetAdjustedRealTime() / unit * 1e9);
        samples.cpuNs.push_back(run.GetAdjustedCPUTime() / unit * 1e9);
        auto counter = [&run](const char* name, std::vector<double>& into) {
          const auto found = run.counters.find(name);
          if (found != run.counters.end()) into.push_back(found->second.value);
        };
        counter("ratio", samples.ratio);
        counter("case_ns", samples.caseNs);
        counter("floor_ns", samples.floorNs);
      }
    }
    ConsoleReporter::ReportRuns(aggregates.empty() ? runs : aggregates);
  }

  bool has(const std::string& name, int threads = 1) const {
    return samples_.count({name, threads}) != 0;
  }
  std::size_t repetitions(const std::string& name, int threads = 1) const {
    return has(name, threads) ? at(name, threads).realNs.size() : 0;
  }
  // Medians over the repetitions. Paired cases: the ratio to their floor,
  // and the time per call of the case and of its floor (one thread's).
  double ratio(const std::string& name, int threads = 1) const {
    return median(at(name, threads).ratio);
  }
  double caseNs(const std::string& name, int threads = 1) const {
    return median(at(name, threads).caseNs);
  }
  double floorNs(const std::string& name, int threads = 1) const {
    return median(at(name, threads).floorNs);
  }
  // Unpaired cases: wall time per iteration (for threads: all threads'
  // wall time over all their iterations) and one thread's CPU time.
  double real(const std::string& name, int threads = 1) const {
    return median(at(name, threads).realNs);
  }
  double cpu(const std::string& name, int threads = 1) const {
    return median(at(name, threads).cpuNs);
  }

 private:
  const Samples& at(const std::string& name, int threads) const {
    static const Samples none;
    const auto found = samples_.find({name, threads});
    return found == samples_.end() ? none : found->second;
  }
  std::map<std::pair<std::string, std::int64_t>, Samples> samples_;
};

std::string fixed(double value, int decimals) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(decimals) << value;
  return text.str();
}

std::string verdict(bool met) { return met ? "met" : "MISSED"; }

void printSummary(std::ostream& out, const Reporter& r) {
  auto us = [](double ns) { return fixed(ns / 1000, 2) + " us"; };
  auto times = [](double ratio) { return fixed(ratio, 2) + "x"; };
  auto row = [&out](const std::string& what, const std::string& time, const std::string& ratio,
                    const std::string& note) {
    out << "  " << std::left << std::setw(46) << what << std::right << std::setw(10) << time
        << std::setw(8) << ratio << "  " << note << "\n";
  };

  out << "\nSummary: medians of " << r.repetitions("logInfoMsg")
      << " repetitions, interleaved at random. Each line case ran paired with its floor\n"
         "(blocks of "
      << kBlock
      << " calls of each, back to back, order alternating) on the same file, so each ratio\n"
         "is to the floor measured alongside it in this run; absolute times vary far more.\n\n";
  out << "  line: " << setup.line;
  row("case", "time", "ratio", "");
  if (r.has("floor/floor")) {
    row("floor: open(O_APPEND|O_CREAT) + write + close", us(r.caseNs("floor/floor")), "1.00x",
        std::to_string(setup.line.size()) + "-byte ready-made line");
    row("floor against itself (the method's bias)", us(r.caseNs("floor/floor")),
        times(r.ratio("floor/floor")), "should be 1.00x");
  }
  if (r.has("logInfoMsg")) {
    const double ratio = r.ratio("logInfoMsg");
    row("logInfoMsg, typical message, file line", us(r.caseNs("logInfoMsg")), times(ratio),
        "target <= 1.03x: " + verdict(ratio <= 1.03));
  }
  if (r.has("logInfoMsg.heavy")) {
    row("logInfoMsg, five conversions, file line", us(r.caseNs("logInfoMsg.heavy")),
        times(r.ratio("logInfoMsg.heavy")), "");
  }
  if (r.has("logErrMsg")) {
    row("logErrMsg 0x45845E02, file line", us(r.caseNs("logErrMsg")), times(r.ratio("logErrMsg")),
        "");
  }
  if (r.has("logDataMsg")) {
    const double ratio = r.ratio("logDataMsg");
    row("logDataMsg 64 bytes, a call", us(r.caseNs("logDataMsg")), times(ratio),
        std::to_string(setup.dataLinesPerCall) +
            " lines in one block; target <= 1.10x: " + verdict(ratio <= 1.10));
  }
  if (r.has("logDataMsg.page")) {
    const double ratio = r.ratio("logDataMsg.page");
    row("logDataMsg 4,096 bytes, a call", us(r.caseNs("logDataMsg.page")), times(ratio),
        "257 lines in two blocks, against one floor line; target <= 3x: " + verdict(ratio <= 3.0));
  }
  if (r.has("floor.page")) {
    row("  its two blocks appended ready-made", us(r.caseNs("floor.page")),
        times(r.ratio("floor.page")), "the system's share of the page");
  }
  if (r.has("snprintf+getpid")) {
    row("snprintf, getpid/gettid + open/write/close", us(r.caseNs("snprintf+getpid")),
        times(r.ratio("snprintf+getpid")), "the obvious way");
  }
  if (r.has("fopen+fprintf")) {
    row("fopen(\"a\") + fprintf + fclose", us(r.caseNs("fopen+fprintf")),
        times(r.ratio("fopen+fprintf")), "the C library's streams");
  }

  out << "\n  one handle, one file, N threads, each pairing its lines with floor lines on\n"
         "  that file: time per line of one thread, ratio to the floor beside it\n";
  for (int threads : {1, 4, 8}) {
    if (!r.has("logInfoMsg.threads", threads)) continue;
    row("logInfoMsg, " + std::to_string(threads) + " thread(s)",
        us(r.caseNs("logInfoMsg.threads", threads)), times(r.ratio("logInfoMsg.threads", threads)),
        "floor " + us(r.floorNs("logInfoMsg.threads", threads)));
  }

  out << "\n  formatting alone (time stamp, name, ids, message; no output), each thread\n"
         "  pairing it with snprintf of the same message alone (no library, nothing\n"
         "  shared): time per line of one thread, and that ratio against 1 thread's\n";
  const double format1 = r.ratio("formatting.threads", 1);
  double worst = 0;
  for (int threads : {1, 4, 8}) {
    if (!r.has("formatting.threads", threads) || format1 <= 0) continue;
    const double growth = r.ratio("formatting.threads", threads) / format1;
    worst = std::max(worst, growth);
    row("formatting, " + std::to_string(threads) + " thread(s)",
        fixed(r.caseNs("formatting.threads", threads), 0) + " ns", times(growth),
        "snprintf alone " + fixed(r.floorNs("formatting.threads", threads), 0) + " ns" +
            (threads == 8 ? "; target flat (<= 1.25x): " + verdict(worst <= 1.25) : ""));
  }
  if (r.has("localtime_r.threads", 1) && r.has("localtime_r.threads", 8)) {
    const double one = r.cpu("localtime_r.threads", 1);
    row("  for comparison: localtime_r, 1 thread", fixed(one, 0) + " ns", "1.00x",
        "what the stamp cache avoids (CPU time)");
    row("  for comparison: localtime_r, 8 threads",
        fixed(r.cpu("localtime_r.threads", 8), 0) + " ns",
        times(one > 0 ? r.cpu("localtime_r.threads", 8) / one : 0), "");
  }

  if (r.has("console.logInfoMsg")) {
    out << "\n  console, standard output on /dev/null, paired with a raw write(1) of the\n"
           "  same bytes\n";
    row("raw write(1)", us(r.floorNs("console.logInfoMsg")), "1.00x", "");
    if (r.has("console.stdio")) {
      row("fwrite + fflush(stdout) of the same bytes", us(r.caseNs("console.stdio")),
          times(r.ratio("console.stdio")), "the C library's stream alone");
    }
    const double ratio = r.ratio("console.logInfoMsg");
    row("logInfoMsg, console line", us(r.caseNs("console.logInfoMsg")), times(ratio),
        "target <= 1.2x: " + verdict(ratio <= 1.2));
  }
  if (r.has("getErrorDescription")) {
    const double ns = r.real("getErrorDescription");
    out << "\n";
    row("getErrorDescription, mix of 16 codes", fixed(ns, 1) + " ns", "",
        "target a few tens of ns: " + verdict(ns < 100));
  }
  out << std::flush;
}

// Adds a flag unless the caller gave it.
void defaultFlag(std::vector<std::string>& args, const std::string& name,
                 const std::string& value) {
  for (const std::string& arg : args) {
    if (arg.rfind("--" + name + "=", 0) == 0) return;
  }
  args.push_back("--" + name + "=" + value);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  std::string base = ".";
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--errorlog_dir=", 0) == 0) {
      base = arg.substr(std::strlen("--errorlog_dir="));
    } else {
      args.push_back(arg);
    }
  }
  defaultFlag(args, "benchmark_repetitions", "9");
  defaultFlag(args, "benchmark_enable_random_interleaving", "true");
  defaultFlag(args, "benchmark_min_time", "0.1");

  // The report keeps the standard output the program was given; descriptor
  // 1 itself becomes /dev/null for the console cases.
  std::fflush(stdout);
  setup.reportFd = ::dup(STDOUT_FILENO);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (setup.reportFd < 0 || null < 0 || ::dup2(null, STDOUT_FILENO) < 0) {
    std::perror("errorlog_bench: redirecting standard output");
    return 2;
  }
  ::close(null);
  FdBuffer reportBuffer(setup.reportFd);
  std::ostream report(&reportBuffer);

  std::string scratch = (fs::path(base) / "errorlog-bench.XXXXXX").string();
  if (::mkdtemp(scratch.data()) == nullptr) {
    std::perror("errorlog_bench: mkdtemp");
    return 2;
  }
  setup.dir = scratch;
  auto file = [](const char* name) { return (fs::path(setup.dir) / name).string(); };
  setup.libraryPath = file("library.log");
  setup.libraryThreadsPath = file("library-threads.log");

  setup.fileHandle = makeHandle(false, &setup.libraryPath);
  setup.threadsHandle = makeHandle(false, &setup.libraryThreadsPath);
  setup.consoleHandle = makeHandle(true, nullptr);
  setup.formattingHandle = makeHandle(false, nullptr);

  // The floor writes the very bytes of a line the library wrote.
  benchcases::logInfo(setup.fileHandle);
  setup.line = lastLineOf(setup.libraryPath);
  truncate(setup.libraryPath);
  benchcases::logDataPage(setup.fileHandle);
  setup.pageBlocks = blocksOf(readAll(setup.libraryPath));
  truncate(setup.libraryPath);
  benchcases::logData(setup.fileHandle);
  setup.dataLinesPerCall = countLines(setup.libraryPath);
  if (setup.line.empty() || setup.dataLinesPerCall == 0) {
    std::fprintf(stderr, "errorlog_bench: the library wrote no line to %s\n",
                 setup.libraryPath.c_str());
    return 2;
  }

  registerCases();
  std::vector<char*> argvBench;
  for (std::string& arg : args) argvBench.push_back(arg.data());
  int argcBench = static_cast<int>(argvBench.size());
  argvBench.push_back(nullptr);
  benchmark::Initialize(&argcBench, argvBench.data());
  if (benchmark::ReportUnrecognizedArguments(argcBench, argvBench.data())) return 1;

  Reporter reporter;
  reporter.SetOutputStream(&report);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printSummary(report, reporter);
  benchmark::Shutdown();

  for (ErrorHandler** handle :
       {&setup.fileHandle, &setup.threadsHandle, &setup.consoleHandle, &setup.formattingHandle}) {
    destroyErrorHandler(handle);
  }
  std::error_code ignored;
  fs::remove_all(setup.dir, ignored);
  return 0;
}
