#include "app/kernel_startup.h"

#include "level_library/kernels.h"

namespace orv {

int vectorKernelStartup() {
    // The level library's own choice (AVX2 with FMA, and a build that has those kernels),
    // so that the status names the code path that actually runs.
    return SlmLibrary::avx2Kernels() != nullptr ? 0 : kGenericCodePathStatus;
}

}  // namespace orv
