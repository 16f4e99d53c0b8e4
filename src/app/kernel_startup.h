// The start-up status of the level library's vector kernels, as the run reports it.
#pragma once

namespace orv {

// 0 when the level library runs its optimised code path, 20 when it runs the generic one (the
// processor lacks AVX2 or FMA, or the build has only the generic kernels).
inline constexpr int kGenericCodePathStatus = 20;
int vectorKernelStartup();

}  // namespace orv
