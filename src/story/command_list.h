#pragma once
// Which script commands this build performs. A command whose family is not built yet is recognised, logs
// once that it is not available and does nothing; ferro-lint --commands shows the difference to authors.

#include <array>

#include "script/command_table.h"

std::array<bool, script::CommandTable::kCommandCount> CommandsThisBuildPerforms();
