#pragma once
// The start-up sequence behind every main: the shipped program's, and the
// test programs' that pass their options (shell/test_options.h).
#include "shell/test_options.h"

namespace kavru {

// Makes the invoke key, assembles the application context, and runs the
// shell. Returns the process's exit status; start-up failures end the
// process at once.
int run_program(TestOptions options = {});

}  // namespace kavru
