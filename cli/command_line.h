// The program's command line: a command and its --name value options.
#pragma once

#include <map>
#include <string>
#include <vector>

struct OptionSpec {
  const char* name;       // without the leading dashes
  const char* valueName;  // shown in the usage text; null for a flag, which takes no value
  bool required;
  const char* help;
};

struct CommandSpec {
  const char* name;
  const char* summary;
  std::vector<OptionSpec> options;
};

// The options given: name → value ("" for a flag).
using OptionValues = std::map<std::string, std::string>;

// Reads args (the words after the command). False with the reason in error
// for an unknown option, a missing value (also one that starts with "--"), an
// option given twice or a missing required option.
// helpAsked is set (and true returned) for --help or -h.
bool ParseOptions(const CommandSpec& command, const std::vector<std::string>& args, OptionValues& values,
                  bool& helpAsked, std::string& error);

// "name --option VALUE [--optional VALUE]".
std::string CommandSynopsis(const CommandSpec& command);
// The usage text of one command.
std::string CommandUsage(const CommandSpec& command);
