// The process's standard streams, made safe before anything else is opened.
#pragma once

#include "base/result.h"

namespace base {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file the program opens later can take a standard stream's number (a
// node file on descriptor 1 would receive the progress lines). Also ignores
// SIGPIPE, so that a closed pipe on standard output comes back from write(2)
// as an error instead of ending the process, and SIGXFSZ, so that a file
// that would pass the file size limit (`ulimit -f`) does too ("File too
// large"). And SIGXCPU, which a soft processor time limit below the hard one
// sends and which would end the run with a core dump in the middle of a node
// file: the run goes on to its end, which the engine's bounds keep near, or
// to the hard limit.
Status prepare_standard_streams();

}  // namespace base
