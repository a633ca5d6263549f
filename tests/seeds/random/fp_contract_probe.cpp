// a * b + c in a unit of its own, so that the result depends only on how this
// file was compiled (its options are set by the CMakeLists beside it).
extern "C" double VDX_PROBE_NAME(double a, double b, double c) { return a * b + c; }
