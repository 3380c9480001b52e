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
  // Receives the parsed options and returns the process's exit code unchanged.
  int (*run)(const OptionValues& options);
};

// Built once on first use and kept for the program's life. Its order is the order in which
// PrintUsage lists the commands and main searches them. The description texts are what '<command>
// --help' prints through CommandUsage.
const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {{"import",
        "Imports DIR/message.db into DIR/message.2.db for the signed-in user ID (one call of the\n"
        "module). message.2.db is created from the bundled new schema when it does not exist.\n"
        "Prints one line per table: its ledger state, the rows of the old table, the rows of the\n"
        "new table before and after, and the totals; then each failed table with its reason.\n"
        "Only one import of a directory runs at a time. A table that failed or was not reached\n"
        "is copied by the next run of the same command.",
        {{"user-dir", "DIR", true, "the user directory holding message.db"},
         {"user", "ID", true, "the signed-in user's id (decides who sent a chat message)"},
         {"force", nullptr, false, "import even when no one-to-one message names ID"},
         {"json", nullptr, false, "print the summary as one JSON document (progress stays on standard error)"}}},
       ImportCommand},
      {{"status",
        "Shows the export ledger of DIR/message.db: which of the 42 tables are copied, failed (with\n"
        "the reason) or not done. Reads only; works while an import runs.",
        {{"user-dir", "DIR", true, "the user directory holding message.db"},
         {"json", nullptr, false, "print the ledger as one JSON document"}}},
       StatusCommand},
      {{"verify",
        "Checks what an import left in DIR: per table the rows of the old and the new table, the\n"
        "rows the new file's record says were written and refused, the table's rows in msg_index\n"
        "against the rows that should have one, and whether the ledger and the record agree; then\n"
        "SQLite's integrity check of the whole new file (every page is read). Ends with\n"
        "\"verified: N tables consistent\" (exit 0) or the tables that are not (exit 3). Reads\n"
        "only; works while the client or an import runs.",
        {{"user-dir", "DIR", true, "the user directory holding message.db and message.2.db"},
         {"user", "ID", false, "the signed-in user's id: the old chats must name it"},
         {"json", nullptr, false, "print the findings as one JSON document"}}},
       VerifyCommand},
      {{"demo",
        "Makes a sample user directory (an encrypted old history with generated rows and an empty\n"
        "new one) and imports it. Both files keep their texts in UTF-16, as the client makes them,\n"
        "or in UTF-8 with --encoding utf8 (a client's files may be either).",
        {{"dir", "DIR", false, "where to make it (default ./demo-user)"},
         {"messages", "N", false, "rows to generate in all (default 100000)"},
         {"seed", "S", false, "the generator's seed (default 1)"},
         {"encoding", "utf8|utf16", false, "the text encoding of both files (default utf16)"}}},
       DemoCommand},
  };
  return commands;
}

// Prints each command's synopsis from its spec, then the environment variables and exit codes. The
// exit-code text is fixed prose, not generated from the kExit constants, so it must be edited by
// hand when a command's codes change.
void PrintUsage(std::FILE* out) {
  std::fputs("usage: ledgerline <command> [options]\n\ncommands:\n", out);
  // CommandSynopsis builds each line from the spec, so a command added to Commands appears here
  // without other changes.
  for (const Command& command : Commands()) std::fprintf(out, "  %s\n", CommandSynopsis(command.spec).c_str());
  std::fputs("'ledgerline <command> --help' describes a command.\n"
             "\n"
             "environment:\n"
             "  LEDGERLINE_PASSPHRASE       the passphrase of both files (unset: the client's built-in one)\n"
             "  LEDGERLINE_BUSY_TIMEOUT_MS  how long a locked file is waited for, 0 to 3600000 (default 60000)\n"
             "  LEDGERLINE_START_TIMEOUT_MS how long the module waits for a locked file before its dialog\n"
             "                              shows (on the host's window thread), 0 to 60000 (default 2000)\n"
             "\n"
             "exit codes:\n"
             "  0  done (also when nothing was left to import); verify: every table is consistent\n"
             "  1  failed: the module cannot be loaded, message.2.db cannot be created, a file is not\n"
             "     a database or the passphrase does not match, or the progress dialog could not be shown\n"
             "  2  bad usage, a missing directory or message.db (or a directory in its place), a\n"
             "     message.db that holds no history, a refused --user or setting\n"
             "  3  incomplete: a table failed or is not done, or the ledger in message.db cannot be written;\n"
             "     verify: a table is not consistent, or message.2.db is missing or damaged\n"
             "  4  busy: another import of the directory is running, or a file stays locked by another\n"
             "     program past the busy timeout\n",
             out);
}

// A usage error: one line, and where to read more.
int UsageError(const std::string& message, const std::string& helpCommand) {
  // Both lines go to standard error, leaving standard output only for help text and reports.
  std::fprintf(stderr, "ledgerline: %s\nTry '%s --help'.\n", message.c_str(), helpCommand.c_str());
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  // With only the program name there is nothing to dispatch, so the hint points to the general
  // help.
  if (argc < 2) return UsageError("no command given", "ledgerline");
  const std::string name = argv[1];
  // General help is recognized only as the first argument. A command's own --help is detected
  // later by ParseOptions through helpAsked.
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(stdout);
    return kExitDone;
  }
  for (const Command& command : Commands()) {
    if (name != command.spec.name) continue;
    // Everything after the command name is handed to that command's parser; argv[0] and argv[1]
    // are left out.
    const std::vector<std::string> args(argv + 2, argv + argc);
    OptionValues values;
    bool helpAsked = false;
    std::string error;
    // A parse error is prefixed with the command's name and points to that command's own help
    // rather than the general one.
    if (!ParseOptions(command.spec, args, values, helpAsked, error))
      return UsageError(std::string(command.spec.name) + ": " + error, std::string("ledgerline ") + command.spec.name);
    // When parsing succeeds and help was asked, the command's usage is printed and the command is
    // not run.
    if (helpAsked) {
      std::fputs(CommandUsage(command.spec).c_str(), stdout);
      return kExitDone;
    }
    // The first matching spec ends the search; names are expected to be unique.
    return command.run(values);
  }
  // Reached only when no spec name equals the first argument.
  return UsageError("unknown command '" + name + "'", "ledgerline");
}
