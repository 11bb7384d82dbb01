// Holds the precompiled Google Benchmark header that every benchmark of the sanitizer build reuses.
