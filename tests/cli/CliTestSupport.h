#pragma once

#include "CliSupport.h"
#include "Subcommands.h"

#include <sstream>
#include <string>
#include <vector>

// Runs a subcommand in-process, as the dispatcher would, and keeps what it printed.
struct CommandResult
{
    int code = 0;
    std::string out, err;
};

inline CommandResult runCommand (const char* name, int (*entry) (cli::Invocation&), std::vector<std::string> args)
{
    std::ostringstream out, err;
    cli::Invocation invocation { std::move (args), out, err };
    const cli::Subcommand command { name, "", entry };
    CommandResult r;
    r.code = cli::runSubcommand (command, invocation);
    r.out = out.str();
    r.err = err.str();
    return r;
}
