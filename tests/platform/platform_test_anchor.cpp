// A library for the module tests: the one whose folder ModuleLocation::LoadBeside
// looks in.
#ifdef _WIN32
#define DVR_TEST_EXPORT __declspec(dllexport)
#else
#define DVR_TEST_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
DVR_TEST_EXPORT extern const int dvr_test_anchor_value;
const int dvr_test_anchor_value = 42;
DVR_TEST_EXPORT int dvr_test_anchor_marker() { return 7; }
}
