// Mesa's drivers leave allocations behind when they are unloaded, with stacks
// the leak checker cannot walk. The test binaries that draw turn leak
// detection off for themselves; the parsing tests, which draw nothing, keep it.
extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options()
{
    return "detect_leaks=0";
}
