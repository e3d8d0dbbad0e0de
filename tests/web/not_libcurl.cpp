// A shared library that takes libcurl's file name without any of its functions; the request paths
// are tested against it (without_libcurl_test.sh).

extern "C" int TenlevelNotLibcurl() { return 0; }
