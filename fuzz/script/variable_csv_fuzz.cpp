// "variable.csv" and the option file's variable section from outside.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "script/variable_commands.h"
#include "script/variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  script::VariableTable table;
  table.LoadDeclarations(std::string_view(reinterpret_cast<const char*>(data), size));
  // The commands on the first variables of each kind: every lookup is a search by name, so all of them
  // would make a long list cost its square.
  size_t left = 64;
  for (const script::IntVariable& v : table.Ints()) {
    if (left-- == 0) break;
    std::string_view name(v.name, sizeof v.name);
    script::CommandAdd(table, name, "2147483647");
    script::CommandDiv(table, name, "-1");
    script::CommandRnd(table, name, "-2147483648", name, 32767);
  }
  left = 64;
  for (const script::StrVariable& v : table.Strs()) {
    if (left-- == 0) break;
    std::string_view name(v.name, sizeof v.name);
    script::CommandAdd(table, name, name);
    script::CommandAdd(table, name, "x");
  }
  std::vector<uint8_t> section;
  script::WriteVariableSection(table, &section);
  if (script::ReadVariableSection(section.data(), section.size(), table) != section.size()) __builtin_trap();
  // The same bytes taken as an option file.
  script::ReadVariableSection(data, size, table, 390);
  return 0;
}
