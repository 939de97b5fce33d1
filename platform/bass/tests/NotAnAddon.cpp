// A shared library that is not a decoder add-on, for the add-on loading tests.
extern "C" __attribute__((visibility("default"))) int SonviaSomethingElse(void)
{
    return 42;
}
