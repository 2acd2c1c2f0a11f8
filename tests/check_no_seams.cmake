# The shipped library holds none of the test seams: no hook, setter or seam text among its
# strings (symbol names included). SEAMED, a program built with the seams, must show them, so
# the search is known to find what it looks for.
#   cmake -DLIBRARY=... -DSEAMED=... -P check_no_seams.cmake
set(seam_words "FaultHook|FaultInjected|GifResaver|injected file fault")
file(STRINGS "${SEAMED}" found REGEX "${seam_words}")
if(NOT found)
    message(FATAL_ERROR "the search finds no seam in ${SEAMED}, which has them")
endif()
file(STRINGS "${LIBRARY}" found REGEX "${seam_words}")
if(found)
    message(FATAL_ERROR "${LIBRARY} holds test seams: ${found}")
endif()
message(STATUS "${LIBRARY}: no test seam")
