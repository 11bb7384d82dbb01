// Holds the precompiled standard library headers that every library and benchmark reuses.
