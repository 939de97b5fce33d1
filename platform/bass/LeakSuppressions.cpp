// libsndfile 1.2 leaks its Vorbis stream information when an Ogg Vorbis file
// fails to open (a damaged header): the damaged-file tests do exactly that,
// and so does a player or a benchmark given such a file. Linked into those
// programs; read by LeakSanitizer only, in sanitizer builds.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:vorbis_info_init\n";
}

// A leak that is suppressed is known: no report of it on standard error.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
