// The options as one table: long name, short letter, whether it takes a value, its
// line in the help text, and what reading it sets.
#include "command_line.h"

#include <getopt.h>

#include <array>
#include <cstdio>
#include <string>

namespace vrx {

namespace {

struct OptionRow {
  const char* name;
  char letter;
  int argument;       // no_argument or required_argument
  const char* value;  // the placeholder shown in the help text, or nullptr
  const char* help;
  void (*apply)(Options&, const char* value);
};

// clang-format off
constexpr std::array OptionTable = {
  OptionRow{"help",    'h', no_argument, nullptr, "show this help and exit",  [](Options& o, const char*) { o.help = true; }},
  OptionRow{"version", 'V', no_argument, nullptr, "show the version and exit", [](Options& o, const char*) { o.version = true; }},
};
// clang-format on

std::string ShortOptions() {
  std::string letters = ":";  // a missing value is told apart from an unknown option
  for (const OptionRow& row : OptionTable) {
    letters += row.letter;
    if (row.argument == required_argument) letters += ':';
  }
  return letters;
}

const OptionRow* RowOf(int letter) {
  for (const OptionRow& row : OptionTable) {
    if (row.letter == letter) return &row;
  }
  return nullptr;
}

}  // namespace

CommandLine ReadCommandLine(int argc, char** argv) {
  std::array<option, OptionTable.size() + 1> longOptions{};
  for (std::size_t i = 0; i < OptionTable.size(); ++i) {
    longOptions[i] = {OptionTable[i].name, OptionTable[i].argument, nullptr, OptionTable[i].letter};
  }
  std::string shortOptions = ShortOptions();
  CommandLine line;
  opterr = 0;
  optind = 1;
  for (;;) {
    int previous = optind;
    int letter = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr);
    if (letter == -1) break;
    if (letter == '?' || letter == ':') {
      std::string word = previous < argc ? argv[previous] : "";
      if (optopt != 0 && word.rfind("--", 0) != 0)
        word = std::string("-") + static_cast<char>(optopt);
      line.error =
          std::string(letter == ':' ? "option needs a value: '" : "unknown option '") + word + "'";
      return line;
    }
    RowOf(letter)->apply(line.options, optarg);
  }
  if (optind < argc) line.error = std::string("unexpected argument '") + argv[optind] + "'";
  return line;
}

std::string HelpText() {
  std::string text = UsageLine;
  text +=
      "\n"
      "\n"
      "Apply to join VRX: pick what to apply as, read the group's information, fill in\n"
      "the form and save it as XX-VRX.APP in the current directory, XX being the\n"
      "abbreviation you give. Needs a colour terminal of at least 80x24.\n"
      "\n"
      "Keys:\n"
      "  menu                Up and Down move the highlight, Enter picks,\n"
      "                      Esc leaves the program\n"
      "  information screen  Enter goes on to the form; every other key, Esc\n"
      "                      too, is ignored\n"
      "  form fields         type the answer; Enter or Tab finishes it, Backspace\n"
      "                      takes back the last character, Esc leaves the\n"
      "                      program at once without saving\n"
      "  Save application?   Y saves, N does not (either case); every other key,\n"
      "                      Esc too, is ignored\n"
      "\n"
      "An abbreviation holding \"/\", \"\\\" or \":\" cannot name the file: the save\n"
      "fails and nothing is written.\n"
      "\n"
      "Options:\n";
  for (const OptionRow& row : OptionTable) {
    std::string names = std::string("  -") + row.letter + ", --" + row.name;
    if (row.value) names += std::string(" ") + row.value;
    char line[160];
    std::snprintf(line, sizeof line, "%-24s %s\n", names.c_str(), row.help);
    text += line;
  }
  text +=
      "\n"
      "Exit status: 0 for every ending you choose, a save included; 1 when the\n"
      "application could not be saved or another error stopped the program; 2 for a\n"
      "wrong argument or a terminal that cannot be used; 128+N after signal N (130\n"
      "for Ctrl+C).\n";
  return text;
}

}  // namespace vrx
