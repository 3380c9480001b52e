// ledgerline: plays the host of the import module. It provides the host's
// services from its options, loads libledgerline.so and calls its export.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace {

struct Command {
  CommandSpec spec;
  int (*run)(const OptionValues& options);
};

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {{"import",
        "Imports DIR/message.db into DIR/message.2.db for the signed-in user ID (one call of the\n"
        "module). message.2.db is created from the bundled new schema when it does not exist.\n"
        "Prints one line per table: its ledger state, the rows of the old table, the rows of the\n"
        "new table before and after, and the totals.",
        {{"user-dir", "DIR", true, "the user directory holding message.db"},
         {"user", "ID", true, "the signed-in user's id (decides who sent a chat message)"}}},
       ImportCommand},
      {{"status", "Shows the export ledger of DIR/message.db: which of the 42 tables are done.",
        {{"user-dir", "DIR", true, "the user directory holding message.db"}}},
       StatusCommand},
      {{"demo",
        "Makes a sample user directory (an encrypted old history with generated rows and an empty\n"
        "new one) and imports it.",
        {{"dir", "DIR", false, "where to make it (default ./demo-user)"},
         {"messages", "N", false, "rows to generate in all (default 100000)"},
         {"seed", "S", false, "the generator's seed (default 1)"}}},
       DemoCommand},
  };
  return commands;
}

void PrintUsage(std::FILE* out) {
  std::fputs("usage: ledgerline <command> [options]\n\ncommands:\n", out);
  for (const Command& command : Commands()) std::fprintf(out, "  %s\n", CommandSynopsis(command.spec).c_str());
  std::fputs("'ledgerline <command> --help' describes a command.\n"
             "LEDGERLINE_PASSPHRASE sets the passphrase of both files (default: the client's built-in one).\n",
             out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(stdout);
    return kExitDone;
  }
  for (const Command& command : Commands()) {
    if (name != command.spec.name) continue;
    const std::vector<std::string> args(argv + 2, argv + argc);
    OptionValues values;
    bool helpAsked = false;
    std::string error;
    if (!ParseOptions(command.spec, args, values, helpAsked, error)) {
      std::fprintf(stderr, "ledgerline %s: %s\n%s", command.spec.name, error.c_str(),
                   CommandUsage(command.spec).c_str());
      return kExitUsage;
    }
    if (helpAsked) {
      std::fputs(CommandUsage(command.spec).c_str(), stdout);
      return kExitDone;
    }
    return command.run(values);
  }
  std::fprintf(stderr, "ledgerline: unknown command '%s'\n", name.c_str());
  PrintUsage(stderr);
  return kExitUsage;
}
