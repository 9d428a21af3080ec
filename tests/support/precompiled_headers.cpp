// Nothing of its own: CMake compiles the test programs' shared precompiled headers beside it.
