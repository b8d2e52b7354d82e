// One fuzz target per reader of fuzz/readers.h or picture codec of fuzz/codecs.h: the
// build compiles this file once for each, naming the reader in WENDLOW_FUZZ_READER.
#include "codecs.h"
#include "readers.h"

WENDLOW_FUZZ_TARGET(fuzzing::WENDLOW_FUZZ_READER)
