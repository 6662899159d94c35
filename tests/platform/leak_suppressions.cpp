// Leaks inside system libraries that the leak checker of the sanitizer build reports
// but this code cannot free: fontconfig's configuration parser keeps a few bytes it
// never releases, and glibc's newlocale drops its copy of LOCPATH (the locale test
// sets LOCPATH); with the fast unwinder that leak shows only its argz frame.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:__newlocale\n"
           "leak:__argz_add_sep\n";
}
