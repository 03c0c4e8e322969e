#pragma once

#include "CliSupport.h"

// Entry points of the subcommands, one file each; main.cpp lists them in its table.
int runFitCommand (cli::Invocation& invocation);
int runDemoCommand (cli::Invocation& invocation);
int runInspectCommand (cli::Invocation& invocation);
int runMeasureCommand (cli::Invocation& invocation);
int runApplyCommand (cli::Invocation& invocation);
