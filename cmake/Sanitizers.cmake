# Instrumented builds. Both options apply to every target of the build, the
# test binaries and the fifteen programs alike.
#
# HOP_SANITIZE: AddressSanitizer and UndefinedBehaviorSanitizer, every report
#   fatal, plus the standard library's own bounds assertions.
# HOP_FUZZ: the same sanitizers with libFuzzer coverage (clang only); builds
#   the fuzz targets in fuzz/.
option(HOP_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(HOP_FUZZ "Build the libFuzzer targets (clang)" OFF)

if(HOP_SANITIZE OR HOP_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=address,undefined)
endif()

if(HOP_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "HOP_FUZZ needs clang++ (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
