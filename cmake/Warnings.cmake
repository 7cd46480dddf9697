# Warnings as targets to link, not global flags: hop_warnings for all code,
# hop_strict_warnings adds the conversion checks the workbench is held to.
# HOP_WERROR makes every warning an error (CI turns it on).
add_library(hop_warnings INTERFACE)
target_compile_options(hop_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  $<$<BOOL:${HOP_WERROR}>:-Werror>)

add_library(hop_strict_warnings INTERFACE)
target_compile_options(hop_strict_warnings INTERFACE -Wconversion -Wsign-conversion)
target_link_libraries(hop_strict_warnings INTERFACE hop_warnings)
