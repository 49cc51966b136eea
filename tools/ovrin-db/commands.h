// The subcommands of ovrin-db; each takes the arguments after its name and returns the exit
// status.
#pragma once

int RunBuild(int argc, char** argv);
