// The actor virtual machine's internals that tests look at.
#pragma once
#include <cstdint>

namespace kelvor::engine::script {

// The next number of the calling thread's random generator (0 to 32767).
int32_t NextRandom();

}  // namespace kelvor::engine::script
