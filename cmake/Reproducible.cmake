# The same commit gives the same programs wherever it is cloned. Debug information names the
# source tree "." (the build tree, inside it, "./build/<preset>"): the Linux build ID hashes the
# whole linked file, debug sections included, so the clone's path would reach it even after they
# are stripped. Headers are named as found, through build/deps/<target>: GCC would otherwise put
# the link's target (the cache's prefix) in their place whenever that is the shorter name, which
# depends on the clone's path. Windows links leave out the PE time stamp
# (cmake/Dependencies.cmake), and the packaging's strip writes none either (scripts/package.sh).
add_compile_options($<$<COMPILE_LANGUAGE:C,CXX,ASM>:-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=.>
                    $<$<COMPILE_LANGUAGE:C,CXX>:-fno-canonical-system-headers>)
