# Sourced by the sanitizer and fuzz stages: every report stops the run.
supp="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0:suppressions=$supp/asan.supp"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
# The software GL driver draws on the calling thread: fewer threads for the
# leak checker to stop at exit. (Its shader cache stays: program binaries need it.)
export LP_NUM_THREADS=0
# Nor a GL thread of the driver's own (the game asks for one unless told).
export mesa_glthread=false
