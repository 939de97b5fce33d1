// Built into every fuzzer. LeakSanitizer's checks (libFuzzer runs one after
// an input that left the heap changed, and one at exit) scan each live
// thread's dynamic thread-local storage as the runtime's __tls_get_addr hook
// recorded it. With glibc 2.25 and later, this clang's runtime takes a block
// of a dlopen'ed library (an engine module, a decoder add-on) that happens to
// start 16 bytes into a page for the older glibc layout, reads its bounds
// from the allocator's header in front of it, and the scan then runs into
// unmapped memory: "Tracer caught signal 11", as rarely as addresses fall so.
// Without the record nothing is missed: the blocks are heap blocks that the
// check reaches through each thread's table of them.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
