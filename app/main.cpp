// Kavru POS desktop. The shipped program installs no test hooks.
#include "app/program.h"

int main() { return kavru::run_program(); }
