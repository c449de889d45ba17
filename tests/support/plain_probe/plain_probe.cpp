// A plug-in for the tests with neither device entry: a reset must pass it over.
extern "C" int plainProbeVersion() { return 1; }
