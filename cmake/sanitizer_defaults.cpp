// Linked into the sanitizer build only. The program runs with a bare environment, so the options
// that make every report fatal and recognisable are built in rather than read from ASAN_OPTIONS.
extern "C" const char* __asan_default_options() {
    return "exitcode=86:detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1";
}

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1:exitcode=86"; }

extern "C" const char* __lsan_default_options() { return "exitcode=86"; }
