// The platform layer of errorlog-describe on Windows.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "io.h"

namespace describe {

bool standardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

// Text mode would turn CR LF into LF on reading, LF into CR LF on writing,
// and end the input at a Ctrl-Z byte.
void useBinaryStandardStreams() {
  std::fflush(stdout);
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

// Windows has no SIGPIPE: such a write fails already.
void failWritesToBrokenPipes() {}

}  // namespace describe
