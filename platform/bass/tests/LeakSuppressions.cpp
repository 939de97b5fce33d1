// libsndfile 1.2 leaks its Vorbis stream information when an Ogg Vorbis file
// fails to open (a damaged header); the damaged-file tests do exactly that.
// Read by LeakSanitizer only, in sanitizer builds.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:vorbis_info_init\n";
}
