// The version of this build of the module; the test replaces the file by
// another whose answer would differ.
extern "C" __attribute__((visibility("default"))) int quorvel_test_module_version()
{
    return 1;
}
