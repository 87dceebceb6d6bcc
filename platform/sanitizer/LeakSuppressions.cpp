// Built into every program and test of a build with AddressSanitizer and
// equations models: CLN, the number library under GiNaC, allocates a few
// bytes while it starts and never frees them, which LeakSanitizer would
// report at the exit of every program that loads it. GiNaC's parser loses a
// node when an expression it reads divides by an expression that is zero
// (u/(u - u)): it raises the error the reader reports and leaks the node
// (GiNaC has no frame pointers, so only its library can be named).
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libcln.so\nleak:libginac.so\n"; }
