// The sanitizers' runtime options of a WTARVEL_SANITIZE=ON build, linked into
// every program; the sanitizers' runtime asks for them at start-up. The
// texts come from cmake/WtarvelSanitize.cmake.

extern "C" {

__attribute__((visibility("default"))) const char* __asan_default_options() {
    return WTARVEL_ASAN_OPTIONS;
}

__attribute__((visibility("default"))) const char* __ubsan_default_options() {
    return WTARVEL_UBSAN_OPTIONS;
}

__attribute__((visibility("default"))) const char* __lsan_default_options() {
    return WTARVEL_LSAN_OPTIONS;
}
}
