// orv_cmd: finds the logger sessions under the given paths and writes their results.
#include "app/kernel_startup.h"
#include "app/run_state.h"
#include "platform/console.h"

int main(int argc, char** argv) {
    platform::Console console;
    orv::RunEnvironment environment;
    environment.vectorStartupStatus = orv::vectorKernelStartup();
    return orv::runOrvCmd(argc, argv, console, environment);
}
