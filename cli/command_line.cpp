/*
 * Turns the words after a command into a name-to-value map checked against the command's spec, and
 * builds the synopsis and usage text from that same spec. ParseOptions reads args left to right
 * and accepts "--name value", "--name=value" or a bare flag. It stops early on --help or -h and
 * checks required options only once every word is read. OptionWord gives the synopsis and the
 * usage text the same option words.
 */
#include "cli/command_line.h"

#include <algorithm>

namespace {

// Exact, case-sensitive match on the name; the pointer is into command.options and lives as long
// as the spec.
const OptionSpec* FindOption(const CommandSpec& command, const std::string& name) {
  const auto found = std::find_if(command.options.begin(), command.options.end(),
                                  [&](const OptionSpec& option) { return name == option.name; });
  return found != command.options.end() ? &*found : nullptr;
}

// "--name VALUE", or "--name" for a flag.
std::string OptionWord(const OptionSpec& option) {
  std::string word = std::string("--") + option.name;
  if (option.valueName != nullptr) word += std::string(" ") + option.valueName;
  return word;
}

}  // namespace

// Entries already in values count as given, so a name present there before the call is reported as
// given twice.
bool ParseOptions(const CommandSpec& command, const std::vector<std::string>& args, OptionValues& values,
                  bool& helpAsked, std::string& error) {
  helpAsked = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--help" || word == "-h") {
      // Returns before the required check, so "--help" succeeds even without required options;
      // options read before it stay in values.
      helpAsked = true;
      return true;
    }
    if (word.compare(0, 2, "--") != 0) {
      error = "unexpected argument '" + word + "'";
      return false;
    }
    std::string name = word.substr(2);
    std::string value;
    bool hasValue = false;
    // Splits at the first '=': "--user=a=b" gives name "user" and value "a=b".
    const std::size_t equals = name.find('=');
    if (equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
      hasValue = true;
    }
    const OptionSpec* option = FindOption(command, name);
    if (option == nullptr) {
      error = "unknown option '--" + name + "'";
      return false;
    }
    // Given twice, one of the two would be dropped without a word.
    if (values.count(name) != 0) {
      error = "option '--" + name + "' is given more than once";
      return false;
    }
    if (option->valueName == nullptr) {
      if (hasValue) {
        error = "option '--" + name + "' takes no value";
        return false;
      }
      values[name] = "";
      continue;
    }
    if (!hasValue) {
      if (i + 1 >= args.size()) {
        error = "option '--" + name + "' needs a value";
        return false;
      }
      // The next word is taken as the value whatever it is; the check below then refuses one
      // starting with "--".
      value = args[++i];
    }
    // An option where the value should be ("--user --force") means the value
    // was left out; no id, path or number starts so.
    if (value.compare(0, 2, "--") == 0) {
      error = "option '--" + name + "' needs a value (not '" + value + "')";
      return false;
    }
    values[name] = value;
  }
  // Done after the loop, so the order of options on the line does not matter.
  for (const OptionSpec& option : command.options) {
    if (option.required && values.count(option.name) == 0) {
      error = std::string("option '--") + option.name + "' is required";
      return false;
    }
  }
  return true;
}

std::string CommandSynopsis(const CommandSpec& command) {
  std::string synopsis = command.name;
  for (const OptionSpec& option : command.options) {
    const std::string word = OptionWord(option);
    synopsis += option.required ? " " + word : " [" + word + "]";
  }
  return synopsis;
}

std::string CommandUsage(const CommandSpec& command) {
  std::string usage = "usage: ledgerline " + CommandSynopsis(command) + "\n\n" + command.summary + "\n";
  if (!command.options.empty()) usage += "\noptions:\n";
  // The help texts start in one column, past the longest option.
  std::size_t width = 24;
  // Example: "--user-dir DIR" is 14 long, needing 18, so width stays 24.
  for (const OptionSpec& option : command.options) width = std::max(width, OptionWord(option).size() + 4);
  const auto line = [width](const std::string& word, const std::string& help) {
    std::string text = "  " + word;
    // Only pads: width exceeds every option word by at least 4, so the two-space indent never gets
    // cut.
    text.resize(width, ' ');
    return text + help + "\n";
  };
  for (const OptionSpec& option : command.options) usage += line(OptionWord(option), option.help);
  usage += line("--help", "show this text");
  return usage;
}
