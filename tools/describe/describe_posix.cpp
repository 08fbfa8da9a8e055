// The platform layer of errorlog-describe on POSIX systems.
#include <signal.h>
#include <unistd.h>

#include "io.h"

namespace describe {

bool standardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

// POSIX streams never translate line ends.
void useBinaryStandardStreams() {}

void failWritesToBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

}  // namespace describe
