#include "CliApp.h"
#include "FileDescriptorOutput.h"

#include <iostream>
#include <malloc.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    // Blocks of 1 MiB and more get their own mapping, returned to the system
    // when freed. glibc would otherwise raise this bound as big tables come
    // and go, and keep the freed space of the run's temporary tables in its
    // heap: 21 MB more at the peak of a run on 2,000,000 items.
    (void)mallopt(M_MMAP_THRESHOLD, 1 << 20);
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    sortiva::FileDescriptorOutput standardOutput(STDOUT_FILENO);
    std::ostream out(&standardOutput);
    return sortiva::RunCli(args, std::cin, out, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
