// Built into every program and test of a build with AddressSanitizer and
// equations models: CLN, the number library under GiNaC, allocates a few
// bytes while it starts and never frees them, which LeakSanitizer would
// report at the exit of every program that loads it.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libcln.so\n"; }
