// A loadable library that is no port library: it lacks CreatePort.
extern "C" __attribute__((visibility("default"))) int NotAPort()
{
    return 0;
}
