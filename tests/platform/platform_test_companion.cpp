// A library for the module tests, loaded from beside the anchor library.
#ifdef _WIN32
#define DVR_TEST_EXPORT __declspec(dllexport)
#else
#define DVR_TEST_EXPORT __attribute__((visibility("default")))
#endif

extern "C" DVR_TEST_EXPORT int dvr_test_companion_answer(int value) { return value * 2 + 1; }
