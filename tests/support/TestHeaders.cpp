// Compiles the precompiled header every test executable reuses (cmake/SkyvaleTest.cmake); no code of its own.
